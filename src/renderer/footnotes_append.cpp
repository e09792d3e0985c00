#include <algorithm>

#include "renderer/footnote_contents.h"
#include "renderer/footnote_references.h"
#include "renderer/footnotes.h"
#include "strings/append.h"
#include "strings/find_text.h"
#include "strings/splice.h"

namespace quelto {
namespace {

// Every reference of a defined label in html, offsets from `base`.
void find_linked_references(std::string_view html, std::size_t base, const LabelNumbers& numbers,
                            std::vector<LinkedReference>& found) {
  const std::size_t first = found.size();
  ReferenceSearch search;
  LinkedReference reference;
  while (search.next(html, false, reference) == ReferenceSearch::Step::kFound) found.push_back(reference);
  number_references(html, numbers, std::span(found).subspan(first));
  std::erase_if(found, [](const LinkedReference& reference) { return reference.number == 0; });
  for (std::size_t k = first; k < found.size(); ++k) {
    found[k].start += base;
    found[k].end += base;
  }
}

// `<section class="md-footnotes"><hr>`, an item per footnote, `</section>`.
constexpr std::string_view kSectionOpen = R"(<section class="md-footnotes"><hr>)";
constexpr std::string_view kItemOpen = R"(<div class="md-fn-item" id="md-fn-)";
constexpr std::string_view kNumberOpen = R"("><sup class="md-fn-num">)";
constexpr std::string_view kNumberClose = "</sup> ";
constexpr std::string_view kBacklinkOpen = R"(<a href="#md-fnref-)";
constexpr std::string_view kBacklinkClose = R"(" class="md-fn-backlink" aria-label="返回引用位置">↩</a></div>)";
constexpr std::string_view kSectionClose = "</section>";
constexpr std::size_t kMaxNumberDigits = 20;
constexpr std::size_t kItemSize = kItemOpen.size() + kNumberOpen.size() + kNumberClose.size() + kBacklinkOpen.size() +
                                  kBacklinkClose.size() + 3 * kMaxNumberDigits;

// The section, followed by a line feed when `before_body_end`.
std::string footnote_section(const std::vector<Footnote>& footnotes, bool hard_soft_breaks, bool before_body_end) {
  const FootnoteContents contents(footnotes, hard_soft_breaks);
  const std::size_t count = footnotes.size();
  std::string out;
  out.reserve(kSectionOpen.size() + contents.total_size() + count * kItemSize + kSectionClose.size() + 1);
  out.append(kSectionOpen);
  for (std::size_t k = 1; k <= count; ++k) {
    const DecimalText number(k);
    append_all(out, kItemOpen, number, kNumberOpen, number, kNumberClose, contents[k - 1], kBacklinkOpen, number,
               kBacklinkClose);
  }
  out.append(kSectionClose);
  if (before_body_end) out.push_back('\n');
  return out;
}

// Where the section goes: before the first "</body>" (references never form one), or at the end.
std::size_t section_place(std::string_view html, std::optional<std::size_t> known_body_end) {
  return std::min(known_body_end ? *known_body_end : TextFinder("</body>", html).find(html), html.size());
}

}  // namespace

std::string append_footnotes(std::string html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks,
                             std::optional<std::size_t> known_body_end) {
  const LabelNumbers numbers = footnote_numbers(footnotes);
  const std::size_t body_end = section_place(html, known_body_end);
  std::vector<LinkedReference> references;
  find_linked_references(std::string_view(html).substr(0, body_end), 0, numbers, references);
  const std::size_t in_body = references.size();
  find_linked_references(std::string_view(html).substr(body_end), body_end, numbers, references);

  // The links and the section are written first; the document's own buffer then takes them in one
  // splice. Its spare room (the engine reserves twice the text) is already mapped or cheap to touch,
  // where a new buffer of the document's size would fault in every page of a large document again.
  const std::string section = footnote_section(footnotes, hard_soft_breaks, body_end < html.size());
  std::string links;
  std::vector<Splice> splices;
  reference_link_splices(references, links, splices);
  splices.insert(splices.begin() + static_cast<std::ptrdiff_t>(in_body), {body_end, body_end, section});
  splice_text(html, splices);
  return html;
}

std::string append_footnote_section(std::string html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks,
                                    std::optional<std::size_t> known_body_end) {
  const std::size_t body_end = section_place(html, known_body_end);
  html.insert(body_end, footnote_section(footnotes, hard_soft_breaks, body_end < html.size()));
  return html;
}

}  // namespace quelto
