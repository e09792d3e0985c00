#include "text/file_form.h"

#include <unicode/utf8.h>

#include <cassert>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "strings/utf8.h"
#include "text/body_cuts.h"
#include "text/common_ends.h"
#include "text/gb18030.h"
#include "text/legacy_decode.h"
#include "text/line_runs.h"
#include "text/utf16.h"

namespace quelto {
namespace {

// Calls `write` with each scalar value of the valid UTF-8 text; stops at the first it refuses and
// gives that value.
template <class Write>
std::optional<char32_t> for_each_code_point(std::string_view text, Write write) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t at = 0; at < length;) {
    UChar32 code_point = 0;
    U8_NEXT(bytes, at, length, code_point);
    if (!write(static_cast<char32_t>(code_point))) return static_cast<char32_t>(code_point);
  }
  return std::nullopt;
}

// Appends the valid UTF-8 text in the encoding; the first value gb18030 has no bytes for is refused.
std::optional<char32_t> append_encoded(std::string& out, LegacyEncoding encoding, std::string_view text) {
  switch (encoding) {
    case LegacyEncoding::utf8:
      out += text;
      return std::nullopt;
    case LegacyEncoding::utf16_big_endian:
    case LegacyEncoding::utf16_little_endian: {
      const ByteOrder order =
          encoding == LegacyEncoding::utf16_big_endian ? ByteOrder::big_endian : ByteOrder::little_endian;
      return for_each_code_point(text, [&](char32_t code_point) {
        append_utf16(out, code_point, order);
        return true;
      });
    }
    case LegacyEncoding::gb18030:
      break;
  }
  return for_each_code_point(text, [&](char32_t code_point) { return append_gb18030(out, code_point); });
}

// Appends the bytes of `after` in place of `body`, a part of the file's body that reads as `before`:
// the body's own bytes where the text's start and end are unchanged, the rest encoded anew.
std::optional<char32_t> append_changed(std::string& out, LegacyEncoding encoding, std::string_view body,
                                       std::string_view before, std::string_view after) {
  const CommonEnds same = common_ends(before, after);
  const KeptPart start = kept_start(encoding, body, same.start);
  const KeptPart end = kept_end(encoding, body, start.bytes, same.end);
  out += body.substr(0, start.bytes);
  if (auto refused = append_encoded(out, encoding, after.substr(start.text, after.size() - start.text - end.text)))
    return refused;
  out += body.substr(body.size() - end.bytes);
  return std::nullopt;
}

// A text's lines, each with its newline.
std::vector<std::string_view> lines_of(std::string_view text, const std::vector<std::size_t>& starts) {
  std::vector<std::string_view> lines;
  lines.reserve(starts.size());
  for (std::size_t line = 0; line + 1 < starts.size(); ++line) lines.push_back(text.substr(starts[line], starts[line + 1] - starts[line]));
  return lines;
}

// Beyond this many lines removed and added the search for the lines kept costs more than it saves:
// the whole span between the unchanged start and end is written anew.
constexpr std::size_t most_line_edits = 1000;

// The new text in place of the body: the lines it kept from the old text are the body's own bytes,
// and so are the unchanged starts and ends of the spans of changed lines between them.
std::optional<char32_t> append_with_kept_lines(std::string& out, LegacyEncoding encoding, std::string_view body,
                                               std::string_view before, std::string_view after) {
  const auto body_starts = line_starts(encoding, body);
  const auto before_starts = line_starts(LegacyEncoding::utf8, before);
  const auto after_starts = line_starts(LegacyEncoding::utf8, after);
  assert(body_starts.size() == before_starts.size());  // one newline in the text for each in the bytes
  const auto runs = equal_line_runs(lines_of(before, before_starts), lines_of(after, after_starts), most_line_edits)
                        .value_or(std::vector<LineRun>{});
  std::size_t old_line = 0;
  std::size_t new_line = 0;
  const auto changed_up_to = [&](std::size_t old_end, std::size_t new_end) {
    const auto span = [](std::string_view whole, const std::vector<std::size_t>& starts, std::size_t from, std::size_t to) {
      return whole.substr(starts[from], starts[to] - starts[from]);
    };
    return append_changed(out, encoding, span(body, body_starts, old_line, old_end),
                          span(before, before_starts, old_line, old_end), span(after, after_starts, new_line, new_end));
  };
  for (const LineRun& run : runs) {
    if (auto refused = changed_up_to(run.old_start, run.new_start)) return refused;
    old_line = run.old_start + run.count;
    new_line = run.new_start + run.count;
    out += body.substr(body_starts[run.old_start], body_starts[old_line] - body_starts[run.old_start]);
  }
  return changed_up_to(body_starts.size() - 1, after_starts.size() - 1);
}

}  // namespace

std::expected<std::string, std::string> in_file_form(std::string_view file_bytes, std::string text) {
  constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
  if (is_valid_utf8(file_bytes)) return file_bytes.starts_with(utf8_mark) ? text.insert(0, utf8_mark) : text;
  const LegacyForm form = legacy_form(file_bytes);
  const std::string_view body = file_bytes.substr(form.mark_size);
  const std::string before = decode_in(form.encoding, body);
  if (before == text) return std::string(file_bytes);
  std::string bytes;
  bytes.reserve(file_bytes.size() + text.size() / 2);
  bytes += file_bytes.substr(0, form.mark_size);
  if (const auto refused = append_with_kept_lines(bytes, form.encoding, body, before, text)) {
    return std::unexpected(fmt::format("gb18030 has no bytes for U+{:04X}", static_cast<std::uint32_t>(*refused)));
  }
  assert(decode_with_gb18030_fallback(bytes) == text);
  return bytes;
}

}  // namespace quelto
