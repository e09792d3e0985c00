#pragma once
// The places where a rendered HTML body may be cut without splitting an element.
#include <cstddef>
#include <functional>
#include <string_view>

namespace quelto {

// What the markup of a body may hold.
enum class BodyMarkup {
  kAny,
  // Only the Markdown engine's own tags, as from a Markdown text without "<": every element closed
  // by an end tag spelt as its start tag, elements properly nested, no "<" in text or attribute
  // values and no ">" in attribute values.
  kEngineOnly,
};

// Calls `on_cut` with the offset of the "<" of every line start that lies between top-level elements
// of `body`, in order, from `from` on, until it answers false: a cut there never splits a table, a
// list or a raw HTML block. Nesting follows start and end tags, void elements, self-closing tags,
// raw-text elements (script, style, textarea, title: no tags inside) and comments; an element that is
// never closed leaves no such line start after it. With `BodyMarkup::kEngineOnly` the walk passes
// from a start tag to its end tag reading only tag names in between.
//
// Returns where the walk stopped: at the "<" of the first element or comment that `body` leaves open,
// where `on_cut` answered false, or at the end (or past it, after a tag that ends in the bytes after
// it). For engine-only markup a body that arrives in pieces
// is walked on from there once more of it is known.
//
// `body` must be followed in its buffer by the "</body>" that ends it, or by at least
// kTopLevelWalkLookahead bytes of the HTML that follows: the scans past a "<" and through a tag name
// stop at that "<" (or in those bytes) without bounds checks, and names are read a word at a time.
std::size_t for_each_top_level_line_start(std::string_view body, const std::function<bool(std::size_t)>& on_cut,
                                          BodyMarkup markup = BodyMarkup::kAny, std::size_t from = 0);

inline constexpr std::size_t kTopLevelWalkLookahead = 64;

}  // namespace quelto
