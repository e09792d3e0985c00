#pragma once
// The places where a rendered HTML body may be cut without splitting an element.
#include <cstddef>
#include <functional>
#include <string_view>

namespace quelto {

// What the markup of a body may hold.
enum class BodyMarkup {
  any,
  // Only the Markdown engine's own tags, as from a Markdown text without "<": every element closed
  // by an end tag spelt as its start tag, elements properly nested, no "<" in text or attribute
  // values and no ">" in attribute values.
  engine_only,
};

// Calls `on_cut` with the offset of the "<" of every line start that lies between top-level elements
// of `body`, in order, until it answers false: a cut there never splits a table, a list or a raw
// HTML block. Nesting follows start and end tags, void elements, self-closing tags, raw-text
// elements (script, style, textarea, title: no tags inside) and comments; an element that is never
// closed leaves no such line start after it. With `BodyMarkup::engine_only` the walk passes from a
// start tag to its end tag reading only the tags of the same name in between (see bench/README.md).
void for_each_top_level_line_start(std::string_view body, const std::function<bool(std::size_t)>& on_cut,
                                   BodyMarkup markup);

}  // namespace quelto
