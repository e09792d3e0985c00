// Attribute groups ("{#id .class name=value}") as the renderer reads and writes them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "render_output.h"

namespace qolm {

struct AttributeEntry {
  std::string_view name;
  std::optional<std::string_view> value;  // absent for a bare name
};

struct ParsedAttributes {
  static constexpr std::size_t kMaxEntries = 32;
  static constexpr std::size_t kMaxClassBytes = 511;

  std::optional<std::string_view> id;
  std::array<AttributeEntry, kMaxEntries> entries{};
  std::size_t entry_count = 0;
  std::string classes;  // joined by single spaces, at most kMaxClassBytes
};

// Slices of the result point into `text`.
ParsedAttributes parse_attribute_string(std::string_view text);

// Which named entries are written: all, or, with raw HTML off, only safe names (render_safety.h).
enum class AttributeNames { All, SafeOnly };

// Writes ` id="…"`, then each entry, then ` class="…"`, all HTML-escaped.
void write_attributes(HtmlOutput& out, const ParsedAttributes& attributes, AttributeNames names = AttributeNames::All);

// Reads and writes `text` in one go; nothing for empty text.
void write_attribute_text(HtmlOutput& out, std::string_view text, AttributeNames names = AttributeNames::All);

}  // namespace qolm
