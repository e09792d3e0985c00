// Recognisers for the line starts of the block grammar. Each looks at one line of `text`, from
// `pos` (its first non-blank byte) to `end` (its line end, exclusive), and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "block_records.h"
#include "byte_mask.h"
#include "char_class.h"

namespace qolm {

// Three or more "-", "_" or "*" with only spaces or tabs between and after.
bool is_thematic_break(std::string_view text, uint32_t pos, uint32_t end);

// Three or more "-" followed only by spaces: opens or closes a YAML block.
bool is_yaml_dash_line(std::string_view text, uint32_t pos, uint32_t end);

// A run of "=" (level 1) or "-" (level 2) followed only by spaces or tabs; 0 when not an underline.
int setext_underline_level(std::string_view text, uint32_t pos, uint32_t end);

struct AtxHeading {
  int level;
  uint32_t content_begin;
  uint32_t content_end;
};
std::optional<AtxHeading> parse_atx_heading(std::string_view text, uint32_t pos, uint32_t end, bool lenient);

struct FenceOpening {
  char fence;
  uint32_t length;
  Span info;  // trimmed info string; empty when absent
};
std::optional<FenceOpening> parse_fence_opening(std::string_view text, uint32_t pos, uint32_t end);
bool is_fence_closing(std::string_view text, uint32_t pos, uint32_t end, char fence, uint32_t length);

struct ListMarker {
  char mark;  // bullet character, or "." / ")" of an ordered marker
  bool ordered;
  uint32_t number;
  uint32_t marker_end;  // first byte after the marker
};
std::optional<ListMarker> parse_list_marker(std::string_view text, uint32_t pos, uint32_t end);
// The first bytes a list item mark can have: other lines are no item without being parsed.
constexpr bool may_start_list_item(char c) { return c == '-' || c == '+' || c == '*' || is_ascii_digit(c); }
// The first bytes of everything tried before the leaf blocks: list items, quotes, thematic breaks,
// setext underlines, alert markers and component lines.
constexpr bool may_precede_leaf(char c) {
  return is_one_of<'-', '+', '*', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '>', '_', '=', '[', ':'>(c);
}

struct ComponentOpening {
  uint32_t fence;  // colon count
  Span name;
  Span attrs;
  Span title;
};
std::optional<ComponentOpening> parse_component_opener(std::string_view text, uint32_t pos, uint32_t end);
// Two or more ":" not directly followed by a letter, then only spaces or tabs: the colon count, else 0.
uint32_t component_closing_fence(std::string_view text, uint32_t pos, uint32_t end);
// "#name" alone on the line: the name, else nothing.
std::optional<Span> parse_slot_line(std::string_view text, uint32_t pos, uint32_t end);
// "[!TYPE]" alone on the line: the type, else nothing.
std::optional<Span> parse_alert_marker(std::string_view text, uint32_t pos, uint32_t end);

// A table delimiter row: its column count, or 0. More than 128 columns gives kTooManyColumns.
inline constexpr uint32_t kMaxTableColumns = 128;
inline constexpr uint32_t kTooManyColumns = UINT32_MAX;
uint32_t table_delimiter_columns(std::string_view text, uint32_t pos, uint32_t end);

// The offset of the last non-blank byte plus one, not before `pos`.
uint32_t trim_trailing_blanks(std::string_view text, uint32_t pos, uint32_t end);

}  // namespace qolm
