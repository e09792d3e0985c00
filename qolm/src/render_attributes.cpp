/*
 * Reads an attribute group in one pass from left to right and writes the result as HTML
 * attributes. The first character of each token decides whether it is an id, a class or a named
 * entry, and each branch moves the position forward, so malformed input still ends the loop. Ids,
 * names and values stay views into the text, while classes are gathered into an owned string.
 */
#include "render_attributes.h"

#include "render_safety.h"

namespace qolm {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The end of a token that stops at any byte of `stops`.
std::size_t token_end(std::string_view text, std::size_t begin, std::string_view stops) {
  const std::size_t end = text.find_first_of(stops, begin);
  return end == std::string_view::npos ? text.size() : end;
}

void append_class(std::string& classes, std::string_view name) {
  const std::size_t separator = classes.empty() ? 0 : 1;
  // A name that would pass the limit is dropped whole, never cut; a shorter one after it may still
  // fit.
  if (classes.size() + separator + name.size() > ParsedAttributes::kMaxClassBytes) return;
  if (separator) classes.push_back(' ');
  classes.append(name);
}

}  // namespace

ParsedAttributes parse_attribute_string(std::string_view text) {
  ParsedAttributes result;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (is_blank(c) || c == '}') {
      ++i;
    } else if (c == '#') {
      const std::size_t end = token_end(text, i + 1, " \t}");
      // A later id replaces an earlier one, and a bare "#" changes nothing.
      if (end > i + 1) result.id = text.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '.') {
      // The dot is a stop as well, so ".a.b" gives the two classes "a" and "b".
      const std::size_t end = token_end(text, i + 1, " \t.}");
      if (end > i + 1) append_class(result.classes, text.substr(i + 1, end - i - 1));
      i = end;
    } else {
      // A leading ":" is dropped from the name: ":k=v" is stored as "k" with the value "v".
      const std::size_t begin = c == ':' ? i + 1 : i;
      const std::size_t name_end = token_end(text, begin, " \t=}");
      AttributeEntry entry{text.substr(begin, name_end - begin), std::nullopt};
      i = name_end;
      if (i < text.size() && text[i] == '=') {
        ++i;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
          const std::size_t close = text.find(text[i], i + 1);
          // Quoted values know no escapes. Without a closing quote, the value takes the rest of
          // the text.
          const std::size_t value_end = close == std::string_view::npos ? text.size() : close;
          entry.value = text.substr(i + 1, value_end - i - 1);
          i = close == std::string_view::npos ? text.size() : close + 1;
        } else {
          const std::size_t value_end = token_end(text, i, " \t}");
          entry.value = text.substr(i, value_end - i);
          i = value_end;
        }
      }
      // Entries past the limit are still scanned, so an id or class after them is found.
      if (result.entry_count < ParsedAttributes::kMaxEntries) result.entries[result.entry_count++] = entry;
    }
  }
  return result;
}

void write_attributes(HtmlOutput& out, const ParsedAttributes& attributes, AttributeNames names) {
  if (attributes.id) out.write_quoted(" id=\"", *attributes.id);
  for (std::size_t k = 0; k < attributes.entry_count; ++k) {
    const AttributeEntry& entry = attributes.entries[k];
    // The restriction concerns named entries alone; id and class are written in both modes.
    if (names == AttributeNames::SafeOnly && !is_safe_attribute_name(entry.name)) continue;
    out.write(' ');
    out.write_escaped(entry.name, Escape::Html);
    if (entry.value) out.write_quoted("=\"", *entry.value);
  }
  if (!attributes.classes.empty()) out.write_quoted(" class=\"", attributes.classes);
}

void write_attribute_text(HtmlOutput& out, std::string_view text, AttributeNames names) {
  if (!text.empty()) write_attributes(out, parse_attribute_string(text), names);
}

}  // namespace qolm
