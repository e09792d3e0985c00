#pragma once
// The HTML passes over a whole document, as the steps of the render pipeline read one after another:
// the pipeline itself has only the stages, which take the engine's HTML piece by piece. Tests compare
// the stages fed in pieces with these, and the pipeline with the steps run one by one.
#include <string>
#include <string_view>
#include <vector>

#include "renderer/chunks.h"
#include "renderer/footnote_links.h"
#include "renderer/html_rewrites.h"
#include "renderer/html_stage.h"
#include "renderer/top_level_lines.h"

namespace quelto {

// What `stage` makes of `html` fed in pieces that end at `cuts` (rising), then the rest.
inline std::string run_stage(HtmlStage& stage, std::string_view html, const std::vector<std::size_t>& cuts = {}) {
  std::string out;
  std::size_t fed = 0;
  for (const std::size_t cut : cuts) {
    stage.feed(html.substr(fed, cut - fed), out);
    fed = cut;
  }
  stage.feed(html.substr(fed), out);
  stage.finish(out);
  return out;
}

inline std::string apply_source_line_attrs(std::string_view html) {
  SourceLineAttributes attributes;
  return run_stage(attributes, html);
}

inline std::string rewrite_wikiembeds(std::string_view html) {
  WikiEmbeds embeds;
  return run_stage(embeds, html);
}

// Called with a non-empty list.
inline std::string append_footnotes(std::string_view html, const std::vector<Footnote>& footnotes,
                                    bool hard_soft_breaks) {
  FootnoteLinks links(footnotes, hard_soft_breaks);
  return run_stage(links, html);
}

inline std::string wrap_chunks(std::string_view html, BodyMarkup markup = BodyMarkup::any) {
  std::string cut(html);
  Chunks(markup).cut(cut);
  return cut;
}

}  // namespace quelto
