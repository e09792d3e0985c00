#include <fmt/format.h>

#include <unordered_map>

#include "renderer/footnotes.h"
#include "renderer/html_text.h"
#include "renderer/render_pipeline.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

// Every "[^label]" of a defined label, in text outside tags, becomes a numbered reference link.
std::string link_references(std::string_view html, const std::vector<Footnote>& footnotes) {
  std::unordered_map<std::string_view, std::size_t> numbers;
  for (std::size_t k = 1; k <= footnotes.size(); ++k) numbers.emplace(footnotes[k - 1].label, k);
  std::string out;
  out.reserve(html.size() + html.size() / 16);
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t special = html.find_first_of("<[", i);
    if (special == std::string_view::npos) break;
    if (html[special] == '<') {
      const std::size_t close_at = find_tag_close(html, special + 1);
      const std::size_t end = close_at == std::string_view::npos ? html.size() : close_at + 1;
      out.append(html.substr(i, end - i));
      i = end;
      continue;
    }
    out.append(html.substr(i, special - i));
    i = special;
    const std::size_t close = html.find_first_of("]<", special);
    if (html.compare(special, 2, "[^") == 0 && close != std::string_view::npos && html[close] == ']') {
      const auto number = numbers.find(html.substr(special + 2, close - special - 2));
      if (number != numbers.end()) {
        fmt::format_to(std::back_inserter(out),
                       R"(<sup class="md-fn-ref"><a href="#md-fn-{0}" id="md-fnref-{0}">[{0}]</a></sup>)",
                       number->second);
        i = close + 1;
        continue;
      }
    }
    out.push_back('[');
    ++i;
  }
  out.append(html.substr(i));
  return out;
}

// The content rendered alone; a single paragraph loses its <p> so it shows inline.
std::string footnote_content_html(const Footnote& footnote, bool hard_soft_breaks) {
  const RenderResult rendered = qolm_render(footnote.content, hard_soft_breaks);
  if (!rendered) return footnote.content;
  const std::string_view html = *rendered;
  const std::optional<std::size_t> start = body_content_start(html);
  const std::size_t end = start ? html.find("</body>", *start) : std::string_view::npos;
  if (end == std::string_view::npos) return *rendered;
  std::string_view body = trim_unicode(html.substr(*start, end - *start));
  // Only a single paragraph is unwrapped: cutting the outer tags of several would unbalance them.
  const bool single_paragraph = body.starts_with("<p>") && body.ends_with("</p>") && body.size() >= 7 &&
                                body.find("</p>") == body.size() - 4;
  if (single_paragraph) {
    body = trim_unicode(body.substr(3, body.size() - 7));
  }
  return std::string(body);
}

}  // namespace

std::string append_footnotes(std::string_view html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks) {
  std::string out = link_references(html, footnotes);
  std::string section = R"(<section class="md-footnotes"><hr>)";
  for (std::size_t k = 1; k <= footnotes.size(); ++k) {
    fmt::format_to(std::back_inserter(section), R"(<div class="md-fn-item" id="md-fn-{0}"><sup class="md-fn-num">{0}</sup> )",
                   k);
    section += footnote_content_html(footnotes[k - 1], hard_soft_breaks);
    fmt::format_to(std::back_inserter(section),
                   R"(<a href="#md-fnref-{}" class="md-fn-backlink" aria-label="返回引用位置">↩</a></div>)", k);
  }
  section += "</section>";
  const std::size_t body_end = out.find("</body>");
  if (body_end == std::string::npos) return out + section;
  out.insert(body_end, section + "\n");
  return out;
}

}  // namespace quelto
