#include <fmt/format.h>
#include <string.h>

#include <unordered_map>

#include "renderer/footnotes.h"
#include "renderer/html_text.h"
#include "renderer/render_pipeline.h"
#include "strings/find_text.h"
#include "strings/splice.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

using FootnoteNumbers = std::unordered_map<std::string_view, std::size_t>;

// A "[^label]" of a defined label, to become a numbered reference link.
struct LinkedReference {
  std::size_t start;
  std::size_t end;
  std::size_t number;
};

// Every "[^label]" of a defined label in text outside tags, offsets from `base`. Text runs are skipped
// with memchr-speed searches; only tags are walked.
void find_linked_references(std::string_view html, std::size_t base, const FootnoteNumbers& numbers,
                            std::vector<LinkedReference>& found) {
  std::size_t copied = 0;
  std::size_t outside = 0;  // a position known to lie outside every tag
  std::size_t ref = find_byte_pair(html, "[^");
  while (ref != std::string_view::npos) {
    // Only a tag opened since the last known outside position can hold the reference: look back for
    // its "<" instead of walking every tag of the document.
    if (const void* open = memrchr(html.data() + outside, '<', ref - outside)) {
      const std::size_t close = find_tag_close(html, static_cast<const char*>(open) - html.data() + 1);
      if (close == std::string_view::npos) break;  // the rest is one unterminated tag
      if (close > ref) {  // inside the tag: left alone
        outside = close + 1;
        ref = find_byte_pair(html, "[^", outside);
        continue;
      }
    }
    outside = ref;
    // A label holds neither "[" nor "<": stopping there keeps runs of "[^" linear.
    const std::size_t close = html.find_first_of("]<[", ref + 2);
    if (close != std::string_view::npos && html[close] == ']') {
      const auto number = numbers.find(html.substr(ref + 2, close - ref - 2));
      if (number != numbers.end()) {
        found.push_back({base + ref, base + close + 1, number->second});
        copied = close + 1;
      }
    }
    ref = find_byte_pair(html, "[^", std::max(copied, ref + 1));
  }
}

// The content rendered alone; a single paragraph loses its <p> so it shows inline.
std::string footnote_content_html(const Footnote& footnote, bool hard_soft_breaks) {
  // Only the body content is wanted: the engine's fragment output is that content, with no head to
  // write and search past.
  const RenderResult rendered = qolm_render(footnote.content, hard_soft_breaks, kFragmentRenderFlags);
  if (!rendered) return footnote.content;
  // The body of the whole document would end at a raw "</body>" in the content: so does the footnote.
  std::string_view body = trim_unicode(std::string_view(*rendered).substr(0, rendered->find("</body>")));
  // Only a single paragraph is unwrapped: cutting the outer tags of several would unbalance them.
  const bool single_paragraph = body.starts_with("<p>") && body.ends_with("</p>") && body.size() >= 7 &&
                                body.find("</p>") == body.size() - 4;
  if (single_paragraph) {
    body = trim_unicode(body.substr(3, body.size() - 7));
  }
  return std::string(body);
}

}  // namespace

std::string append_footnotes(std::string html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks) {
  std::string section = R"(<section class="md-footnotes"><hr>)";
  for (std::size_t k = 1; k <= footnotes.size(); ++k) {
    fmt::format_to(std::back_inserter(section), R"(<div class="md-fn-item" id="md-fn-{0}"><sup class="md-fn-num">{0}</sup> )",
                   k);
    section += footnote_content_html(footnotes[k - 1], hard_soft_breaks);
    fmt::format_to(std::back_inserter(section),
                   R"(<a href="#md-fnref-{}" class="md-fn-backlink" aria-label="返回引用位置">↩</a></div>)", k);
  }
  section += "</section>";

  FootnoteNumbers numbers;
  for (std::size_t k = 1; k <= footnotes.size(); ++k) numbers.emplace(footnotes[k - 1].label, k);
  // References never form "</body>", so the section goes before the first one of the input.
  const std::size_t body_end = std::min(find_text(html, "</body>"), html.size());
  if (body_end < html.size()) section += '\n';
  std::vector<LinkedReference> references;
  find_linked_references(std::string_view(html).substr(0, body_end), 0, numbers, references);
  const std::size_t in_body = references.size();
  find_linked_references(std::string_view(html).substr(body_end), body_end, numbers, references);

  // The links are written into one text first: the splices then view parts of it.
  std::string links;
  std::vector<std::size_t> link_ends;
  link_ends.reserve(references.size());
  for (const LinkedReference& reference : references) {
    fmt::format_to(std::back_inserter(links),
                   R"(<sup class="md-fn-ref"><a href="#md-fn-{0}" id="md-fnref-{0}">[{0}]</a></sup>)", reference.number);
    link_ends.push_back(links.size());
  }
  std::vector<Splice> splices;
  splices.reserve(references.size() + 1);
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (i == in_body) splices.push_back({body_end, body_end, section});
    const std::size_t link_start = i == 0 ? 0 : link_ends[i - 1];
    splices.push_back({references[i].start, references[i].end,
                       std::string_view(links).substr(link_start, link_ends[i] - link_start)});
  }
  if (in_body == references.size()) splices.push_back({body_end, body_end, section});
  // The document's own buffer takes the links and the section: no second copy of a large document.
  splice_text(html, splices);
  return html;
}

}  // namespace quelto
