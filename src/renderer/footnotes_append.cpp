#include <string.h>

#include <algorithm>
#include <memory_resource>
#include <span>
#include <unordered_map>

#include "renderer/footnote_contents.h"
#include "renderer/footnotes.h"
#include "renderer/html_text.h"
#include "strings/append.h"
#include "strings/find_text.h"
#include "strings/splice.h"

namespace quelto {
namespace {

using FootnoteNumbers = std::pmr::unordered_map<std::string_view, std::size_t>;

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
    std::size_t close = ref + 2;
    while (close < html.size() && html[close] != ']' && html[close] != '<' && html[close] != '[') ++close;
    if (close < html.size() && html[close] == ']') {
      const auto number = numbers.find(html.substr(ref + 2, close - ref - 2));
      if (number != numbers.end()) {
        found.push_back({base + ref, base + close + 1, number->second});
        copied = close + 1;
      }
    }
    ref = find_byte_pair(html, "[^", std::max(copied, ref + 1));
  }
}

// `<sup class="md-fn-ref"><a href="#md-fn-{k}" id="md-fnref-{k}">[{k}]</a></sup>`
constexpr std::string_view kLinkOpen = R"(<sup class="md-fn-ref"><a href="#md-fn-)";
constexpr std::string_view kLinkId = R"(" id="md-fnref-)";
constexpr std::string_view kLinkText = R"(">[)";
constexpr std::string_view kLinkClose = "]</a></sup>";
constexpr std::size_t kMaxNumberDigits = 20;
constexpr std::size_t kReferenceLinkSize =
    kLinkOpen.size() + kLinkId.size() + kLinkText.size() + kLinkClose.size() + 3 * kMaxNumberDigits;

void append_reference_link(std::string& out, std::string_view k) {
  append_all(out, kLinkOpen, k, kLinkId, k, kLinkText, k, kLinkClose);
}

// `<section class="md-footnotes"><hr>`, an item per footnote, `</section>`.
constexpr std::string_view kSectionOpen = R"(<section class="md-footnotes"><hr>)";
constexpr std::string_view kItemOpen = R"(<div class="md-fn-item" id="md-fn-)";
constexpr std::string_view kNumberOpen = R"("><sup class="md-fn-num">)";
constexpr std::string_view kNumberClose = "</sup> ";
constexpr std::string_view kBacklinkOpen = R"(<a href="#md-fnref-)";
constexpr std::string_view kBacklinkClose = R"(" class="md-fn-backlink" aria-label="返回引用位置">↩</a></div>)";
constexpr std::string_view kSectionClose = "</section>";
constexpr std::size_t kItemSize = kItemOpen.size() + kNumberOpen.size() + kNumberClose.size() + kBacklinkOpen.size() +
                                  kBacklinkClose.size() + 3 * kMaxNumberDigits;

std::size_t section_size_bound(const FootnoteContents& contents, std::size_t count) {
  return kSectionOpen.size() + contents.total_size() + count * kItemSize + kSectionClose.size();
}

void append_section(std::string& out, const FootnoteContents& contents, std::size_t count) {
  out.append(kSectionOpen);
  for (std::size_t k = 1; k <= count; ++k) {
    const DecimalText number(k);
    append_all(out, kItemOpen, number, kNumberOpen, number, kNumberClose, contents[k - 1], kBacklinkOpen, number,
               kBacklinkClose);
  }
  out.append(kSectionClose);
}

}  // namespace

std::string append_footnotes(std::string html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks,
                             std::optional<std::size_t> known_body_end) {
  const FootnoteContents contents(footnotes, hard_soft_breaks);

  // The map's nodes come from one pool and go with it: no allocation and release per footnote.
  std::pmr::monotonic_buffer_resource number_pool;
  FootnoteNumbers numbers(&number_pool);
  numbers.reserve(footnotes.size());
  for (std::size_t k = 1; k <= footnotes.size(); ++k) numbers.emplace(footnotes[k - 1].label, k);
  // References never form "</body>", so the section goes before the first one of the input.
  const std::size_t body_end =
      std::min(known_body_end ? *known_body_end : TextFinder("</body>", html).find(html), html.size());
  std::vector<LinkedReference> references;
  find_linked_references(std::string_view(html).substr(0, body_end), 0, numbers, references);
  const std::size_t in_body = references.size();
  find_linked_references(std::string_view(html).substr(body_end), body_end, numbers, references);

  // The links and the section are written first; the document's own buffer then takes them in one
  // splice. Its spare room (the engine reserves twice the text) is already mapped or cheap to touch,
  // where a new buffer of the document's size would fault in every page of a large document again.
  std::string section;
  section.reserve(section_size_bound(contents, footnotes.size()) + 1);
  append_section(section, contents, footnotes.size());
  if (body_end < html.size()) section.push_back('\n');
  std::string links;
  links.reserve(references.size() * kReferenceLinkSize);
  std::vector<Splice> splices;
  splices.reserve(references.size() + 1);
  std::vector<std::size_t> link_ends;
  link_ends.reserve(references.size());
  for (const LinkedReference& reference : references) {
    append_reference_link(links, DecimalText(reference.number));
    link_ends.push_back(links.size());
  }
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (i == in_body) splices.push_back({body_end, body_end, section});
    const std::size_t link_start = i == 0 ? 0 : link_ends[i - 1];
    splices.push_back({references[i].start, references[i].end,
                       std::string_view(links).substr(link_start, link_ends[i] - link_start)});
  }
  if (in_body == references.size()) splices.push_back({body_end, body_end, section});
  splice_text(html, splices);
  return html;
}

}  // namespace quelto
