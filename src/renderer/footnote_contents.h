#pragma once
// The HTML that each footnote's content shows in the footnote section: the content rendered alone,
// a single paragraph without its <p> so that it shows inline.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/footnotes.h"

namespace quelto {

// Invariant: `rendered_` never grows past the room reserved at first, so the views into it stay valid.
class FootnoteContents {
 public:
  // The footnotes must outlive the contents: plain text is viewed where it stands.
  FootnoteContents(const std::vector<Footnote>& footnotes, bool hard_soft_breaks);

  // The content HTML of footnote `index` (0-based, list order).
  std::string_view operator[](std::size_t index) const { return html_[index]; }

 private:
  std::vector<std::string> rendered_;  // the engine's outputs, which `html_` views
  std::vector<std::string_view> html_;
};

// Whether the content is plain text (ASCII letters, digits, spaces, "." and ","; starting with a
// letter, ending in no space, no "www"), whose HTML is the text itself.
bool is_plain_text(std::string_view content);

}  // namespace quelto
