#pragma once
// The HTML that each footnote's content shows in the footnote section. Every content is rendered
// as if alone; contents that provably render the same inside a larger text share one engine call,
// since the engine's fixed cost per call outweighs a short content's own, and plain text, which the
// engine would write as it stands, needs no call.
#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/footnotes.h"

namespace quelto {

class FootnoteContents {
 public:
  // The footnotes must outlive the contents: plain text is viewed where it stands.
  FootnoteContents(const std::vector<Footnote>& footnotes, bool hard_soft_breaks);

  // The content HTML of footnote `index` (0-based, list order).
  std::string_view operator[](std::size_t index) const { return html_[index]; }

  // The bytes of all content HTML together.
  std::size_t total_size() const;

 private:
  void render_alone(const std::vector<Footnote>& footnotes, std::size_t index);
  bool render_batch(const std::vector<Footnote>& footnotes, std::span<const std::size_t> batch);

  bool hard_soft_breaks_;
  std::deque<std::string> outputs_;  // the engine's outputs, which the views point into; never moved
  std::vector<std::string_view> html_;
};

// Whether the content is one line that can only be a paragraph, which gives the same HTML between
// other blocks as alone.
bool renders_alike_in_batch(std::string_view content);

}  // namespace quelto
