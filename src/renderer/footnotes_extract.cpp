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

}  // namespace

FootnoteDefinitions find_footnote_definitions(std::string_view text) {
  FootnoteDefinitions result;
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
    result.line_starts.push_back(line.start);
    // A continuation is known by its first bytes, before its end is looked for.
    while (from < text.size() && is_continuation(text.substr(from))) {
      const TextLine next = line_at(text, from);
      content.push_back('\n');
      content.append(trim_start_unicode(next.text));
      result.line_starts.push_back(next.start);
      from = next.next_start();
    }
    // The first definition of a label wins; later ones only disappear from the text.
    if (labels.insert(definition->label).second) {
      result.footnotes.push_back({std::string(definition->label), std::move(content)});
    }
  }
  return result;
}

ExtractedFootnotes extract_footnotes(std::string_view text) {
  FootnoteDefinitions found = find_footnote_definitions(text);
  TextCopy copy(text, text.size());
  for (const std::size_t start : found.line_starts) {
    copy.copy_to(start);
    copy.skip_to(start + line_at(text, start).text.size());
  }
  copy.copy_to(text.size());
  return {copy.take(), std::move(found.footnotes)};
}

}  // namespace quelto
