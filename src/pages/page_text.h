#pragma once
// The text of rendered HTML as the page's find and word count read it (`ui.documentText`): the text
// of every element but scripts, styles and buttons, with a line break wherever the text goes on in
// another block than the text before it, white space between tags kept as the browser keeps it. A
// page that holds only some of its blocks searches the others in this text, so that a query finds
// there just what it finds on a page holding the blocks.
#include <string>
#include <string_view>

namespace quelto {

// Appends the text of `html` (a run of whole elements), entities decoded.
void append_page_text(std::string& out, std::string_view html);

}  // namespace quelto
