/*
 * Converts text to and from percent escapes byte by byte. Decoding gathers all bytes before
 * repairing UTF-8, because one character may be spread over several escapes. Encoding takes the
 * bytes as they stand, without checking that they are UTF-8.
 */
#include "strings/percent.h"

#include "strings/ascii.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

bool is_unreserved(unsigned char c) {
  return is_ascii_alnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return utf8_lossy(text);
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a final "%4" is copied unchanged, while "%41" gives
    // 4 * 16 + 1 = 65, "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = ascii_hex_value(text[i + 1]);
      const int low = ascii_hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return utf8_lossy(bytes);
}

std::string percent_encode_path(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3 / 2);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace quelto
