#include "renderer/footnote_contents.h"

#include <array>
#include <cassert>

#include "renderer/render_pipeline.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

// The body of a content's rendering; a single paragraph loses its <p> so it shows inline.
std::string_view content_html_of(std::string_view rendered) {
  // The body of the whole document would end at a raw "</body>" in the content: so does the footnote.
  std::string_view body = trim_unicode(rendered.substr(0, rendered.find("</body>")));
  // Only a single paragraph is unwrapped: cutting the outer tags of several would unbalance them.
  const bool single_paragraph = body.starts_with("<p>") && body.ends_with("</p>") && body.size() >= 7 &&
                                body.find("</p>") == body.size() - 4;
  return single_paragraph ? trim_unicode(body.substr(3, body.size() - 7)) : body;
}

// The bytes plain text is made of.
constexpr std::array<bool, 256> kPlainTextBytes = [] {
  std::array<bool, 256> set{};
  for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,")) {
    set[static_cast<unsigned char>(c)] = true;
  }
  return set;
}();

}  // namespace

bool is_plain_text(std::string_view content) {
  // Nothing in such a text is markup, escaped or linked: the engine would write it as it stands (it
  // links "www." addresses, so a "www" is left to it).
  if (content.empty() || !is_ascii_alpha(content[0]) || content.back() == ' ') return false;
  for (const char c : content) {
    if (!kPlainTextBytes[static_cast<unsigned char>(c)]) return false;
  }
  return content.find("www") == std::string_view::npos;
}

FootnoteContents::FootnoteContents(const std::vector<Footnote>& footnotes, bool hard_soft_breaks)
    : html_(footnotes.size()) {
  rendered_.reserve(footnotes.size());
  for (std::size_t k = 0; k < footnotes.size(); ++k) {
    const std::string_view content = footnotes[k].content;
    // Most footnotes are a short sentence: an engine call each would cost the section more than
    // the rest of the pipeline adds to the engine (see bench/README.md).
    if (is_plain_text(content)) {
      html_[k] = content;
      continue;
    }
    // Only the body content is wanted: the engine's fragment output is that content.
    RenderResult rendered = qolm_render(content, hard_soft_breaks, kFragmentRenderFlags);
    assert(rendered_.size() < rendered_.capacity());
    html_[k] = rendered ? content_html_of(rendered_.emplace_back(std::move(*rendered))) : content;
  }
}

}  // namespace quelto
