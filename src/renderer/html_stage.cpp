/*
 * Chains HTML passes so that what one settles feeds the next, and finds where a marker may be cut
 * off at a piece's end.
 */
#include "renderer/html_stage.h"

#include <algorithm>
#include <cassert>

namespace quelto {

HtmlStages::HtmlStages(std::vector<HtmlStage*> stages) : stages_(std::move(stages)), between_(stages_.size()) {
  assert(!stages_.empty());
}

void HtmlStages::pass_on(std::size_t first, std::string_view piece, std::string& out) {
  for (std::size_t k = first; k < stages_.size(); ++k) {
    std::string& settled = k + 1 == stages_.size() ? out : between_[k];
    assert(&settled == &out || settled.empty());
    stages_[k]->feed(piece, settled);
    piece = settled;
  }
  // Cleared only now, because `piece` views the previous stage's buffer while the next stage reads
  // it.
  for (std::size_t k = first; k + 1 < stages_.size(); ++k) between_[k].clear();
}

void HtmlStages::finish(std::string& out) {
  // In stage order: the rest of stage k must pass through the later stages before they finish.
  for (std::size_t k = 0; k + 1 < stages_.size(); ++k) {
    std::string rest;
    stages_[k]->finish(rest);
    pass_on(k + 1, rest, out);
  }
  stages_.back()->finish(out);
}

std::size_t cut_needle_start(std::string_view html, std::size_t from, std::string_view needle) {
  // A whole needle is not cut off, hence size minus one: "ab<!-" with needle "<!--" is tried from
  // 2, which matches.
  for (std::size_t at = std::max(from, html.size() - std::min(html.size(), needle.size() - 1)); at < html.size(); ++at) {
    if (needle.starts_with(html.substr(at))) return at;
  }
  return html.size();
}

}  // namespace quelto
