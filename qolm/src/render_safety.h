// What the renderer writes of components and attribute groups when the parser flags turn raw HTML
// off: only what raw HTML could have produced without running script or swallowing the page.
#pragma once

#include <string_view>

namespace qolm {

// Whether a component named `name` may become an element: not one that runs or loads content
// (script, iframe, object, embed, frame, frameset), changes the document's head (base, meta,
// link, title), takes the rest of the page as text (style, xmp, plaintext, noscript, noembed,
// noframes, textarea, template), or is void and so cannot hold the component's content (area,
// br, col, hr, img, input, source, track, wbr). Case is ignored, as HTML ignores it.
bool is_safe_element_name(std::string_view name);

// Whether an attribute named `name` may be written: a name by the raw-HTML attribute grammar
// (a letter, "_" or ":", then letters, digits, "_", ".", ":" and "-") that is no event handler
// ("on..." in any case). Other bytes, such as a "/" before "onclick", would let a browser read a
// second attribute out of one name.
bool is_safe_attribute_name(std::string_view name);

}  // namespace qolm
