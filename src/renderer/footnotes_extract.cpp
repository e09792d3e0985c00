#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory_resource>
#include <optional>
#include <unordered_set>

#include "renderer/footnotes.h"
#include "renderer/line_finder.h"
#include "renderer/line_scan.h"
#include "strings/ascii.h"
#include "strings/find_text.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

bool is_label_char(UChar32 c) {
  if (c == '-' || c == '_') return true;
  if (c < 0) return false;
  // Labels are mostly ASCII, where the letters and digits are the only alphanumeric characters.
  if (c < 0x80) return is_ascii_alpha(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c));
  const auto category = static_cast<UCharCategory>(u_charType(c));
  const bool numeric = category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
  return numeric || u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool is_valid_label(std::string_view label) {
  if (label.empty()) return false;
  for (int32_t i = 0; i < static_cast<int32_t>(label.size());) {
    UChar32 c;
    U8_NEXT(label.data(), i, static_cast<int32_t>(label.size()), c);
    if (!is_label_char(c)) return false;
  }
  return true;
}

struct Definition {
  std::string_view label;
  std::string_view first_content;
};

// "[^label]: content" at the very start of the line.
std::optional<Definition> parse_definition(std::string_view line) {
  if (!line.starts_with("[^")) return std::nullopt;
  const std::size_t close = line.find("]:", 2);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view label = line.substr(2, close - 2);
  if (!is_valid_label(label)) return std::nullopt;
  return Definition{label, trim_start_unicode(line.substr(close + 2))};
}

bool is_continuation(std::string_view line) { return line.starts_with("    ") || line.starts_with('\t'); }

std::size_t find_definition_line(std::string_view text, std::size_t from) {
  return find_line_beginning_with(text, from, "[^");
}

// A fence line's first non-blank character is "`" or "~".
bool starts_with_fence_mark(std::string_view line) { return line.starts_with('`') || line.starts_with('~'); }
std::size_t find_backtick_line(std::string_view text, std::size_t from) { return find_line_led_by(text, from, '`'); }
std::size_t find_tilde_line(std::string_view text, std::size_t from) { return find_line_led_by(text, from, '~'); }

// The output is the input with the blanked lines' text left out (their line feeds stay) and, in a
// text with "\r\n" line ends, every carriage return before a line feed removed. The runs between
// blanked lines are copied in one piece.
class BlankingCopy {
 public:
  BlankingCopy(std::string_view text, std::string& out)
      : text_(text), out_(out), crlf_(find_byte_pair(text, "\r\n") != std::string_view::npos) {
    out_.reserve(text.size());
  }

  void blank(const TextLine& line) {
    copy_until(line.start);
    copied_ = line.feed;
  }

  void finish() { copy_until(text_.size()); }

 private:
  void copy_until(std::size_t end) {
    std::size_t from = copied_;
    if (crlf_) {
      for (std::size_t cr = find_byte_pair(text_.substr(0, end), "\r\n", from); cr != std::string_view::npos;
           cr = find_byte_pair(text_.substr(0, end), "\r\n", from)) {
        out_.append(text_.substr(from, cr - from));
        from = cr + 1;
      }
    }
    out_.append(text_.substr(from, end - from));
    copied_ = end;
  }

  std::string_view text_;
  std::string& out_;
  bool crlf_;
  std::size_t copied_ = 0;
};

}  // namespace

ExtractedFootnotes extract_footnotes(std::string_view text) {
  ExtractedFootnotes result;
  BlankingCopy copy(text, result.text);
  // The labels' nodes come from one pool and go with it: no allocation and release per definition.
  std::pmr::monotonic_buffer_resource label_pool;
  std::pmr::unordered_set<std::string_view> labels(&label_pool);
  FenceState fence;
  // Only definition lines and, before them, fence lines need a look; all other lines stay as they are.
  LineSearch definitions(text, find_definition_line);
  LineSearch backtick_fences(text, find_backtick_line);
  LineSearch tilde_fences(text, find_tilde_line);
  std::size_t from = 0;
  for (std::size_t definition_start; (definition_start = definitions.next(from)) != std::string_view::npos;) {
    for (std::size_t fence_start; (fence_start = std::min(backtick_fences.next(from), tilde_fences.next(from))) <
                                  definition_start;) {
      const TextLine line = line_at(text, fence_start);
      track_code_fence(fence, starts_with_fence_mark(line.text) ? line.text : trim_start_unicode(line.text));
      from = line.next_start();
    }
    const TextLine line = line_at(text, definition_start);
    from = line.next_start();
    const std::optional<Definition> definition = fence.open ? std::nullopt : parse_definition(line.text);
    if (!definition) continue;
    std::string content(definition->first_content);
    copy.blank(line);
    // A continuation is known by its first bytes, before its end is looked for.
    while (from < text.size() && is_continuation(text.substr(from))) {
      const TextLine next = line_at(text, from);
      content.push_back('\n');
      content.append(trim_start_unicode(next.text));
      copy.blank(next);
      from = next.next_start();
    }
    // The first definition of a label wins; later ones only disappear from the text.
    if (labels.insert(definition->label).second) {
      result.footnotes.push_back({std::string(definition->label), std::move(content)});
    }
  }
  copy.finish();
  return result;
}

}  // namespace quelto
