/*
 * Builds the wording of data errors from the found and wanted descriptions that callers pass in,
 * and quotes raw text so that control characters cannot disturb a message.
 */
#include "json/messages.h"

#include <fmt/format.h>

namespace quelto::json {

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string struct_expected(std::string_view name) { return fmt::format("struct {}", name); }

// Only a count of exactly 1 gives the singular, so 0 gives "0 elements".
std::string struct_with_fields_expected(std::string_view name, std::size_t field_count) {
  return fmt::format("struct {} with {} element{}", name, field_count, field_count == 1 ? "" : "s");
}

// Works byte by byte; a multi-byte character passes through the last branch one byte at a time,
// unchanged.
std::string quote_for_message(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
          // U+0080..U+009F, the second block of control characters: C2 80..C2 9F
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
          // Steps over the second byte, which would otherwise be copied out raw after its escape.
          ++i;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace quelto::json
