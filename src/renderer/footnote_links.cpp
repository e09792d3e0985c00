#include "renderer/footnote_links.h"

#include <string.h>

#include <cassert>

#include "renderer/footnote_contents.h"
#include "renderer/html_text.h"
#include "strings/append.h"
#include "strings/find_text.h"

namespace quelto {
namespace {

constexpr std::string_view kBodyEnd = "</body>";

// `<sup class="md-fn-ref"><a href="#md-fn-{k}" id="md-fnref-{k}">[{k}]</a></sup>`
void append_reference_link(std::string& out, std::size_t number) {
  const DecimalText k(number);
  append_all(out, R"(<sup class="md-fn-ref"><a href="#md-fn-)", k, R"(" id="md-fnref-)", k, R"(">[)", k,
             "]</a></sup>");
}

}  // namespace

FootnoteLinks::FootnoteLinks(const std::vector<Footnote>& footnotes, bool hard_soft_breaks)
    : footnotes_(footnotes), hard_soft_breaks_(hard_soft_breaks) {
  assert(!footnotes.empty());
  numbers_.reserve(footnotes.size());
  for (std::size_t k = 1; k <= footnotes.size(); ++k) numbers_.emplace(footnotes[k - 1].label, k);
}

void FootnoteLinks::feed(std::string_view piece, std::string& out) {
  held_.feed(piece, [&](std::string_view input, bool more_follows) { return settle(input, more_follows, out); });
}

void FootnoteLinks::finish(std::string& out) {
  held_.finish([&](std::string_view input, bool more_follows) { return settle(input, more_follows, out); });
  if (!section_placed_) append_section(out);
}

std::size_t FootnoteLinks::settle(std::string_view input, bool more_follows, std::string& out) {
  if (section_placed_) return append_linked(input, more_follows, out);
  const std::size_t body_end = find_text(input, kBodyEnd);
  if (body_end == std::string_view::npos) {
    // A "</body>" cut off by the input's end waits for the bytes that complete it.
    const std::size_t end = more_follows ? cut_needle_start(input, 0, kBodyEnd) : input.size();
    return append_linked(input.substr(0, end), more_follows, out);
  }
  append_linked(input.substr(0, body_end), false, out);
  assert(!section_placed_);
  append_section(out);
  out.push_back('\n');
  section_placed_ = true;
  return body_end + append_linked(input.substr(body_end), more_follows, out);
}

// Appends `html` with its references linked, up to a reference or a tag that the bytes after it
// decide (with `more_follows`); returns how much of it was taken. The start of `html` lies outside
// every tag.
std::size_t FootnoteLinks::append_linked(std::string_view html, bool more_follows, std::string& out) const {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t copied = 0;
  std::size_t outside = 0;  // a position known to lie outside every tag
  std::size_t taken = html.size();
  for (std::size_t from = 0, ref; (ref = html.find("[^", from)) != kNone;) {
    // Only a tag opened since the last known outside position can hold the reference: its "<" is
    // the last one before it, and no walk over every tag of the document is needed.
    if (const void* open = memrchr(html.data() + outside, '<', ref - outside)) {
      const std::size_t tag = static_cast<const char*>(open) - html.data();
      const std::size_t close = find_tag_close(html, tag + 1);
      if (close == kNone) {  // the tag runs to the end: so do the references it hides
        if (more_follows) taken = tag;
        break;
      }
      if (close > ref) {  // inside the tag: left alone
        outside = from = close + 1;
        continue;
      }
    }
    outside = ref;
    // A label holds neither "[" nor "<": stopping there keeps runs of "[^" linear.
    const std::size_t close = html.find_first_of("]<[", ref + 2);
    if (close == kNone) {
      if (more_follows) taken = ref;
      break;
    }
    from = ref + 1;
    if (html[close] != ']') continue;
    from = close + 1;
    const auto number = numbers_.find(html.substr(ref + 2, close - ref - 2));
    if (number == numbers_.end()) continue;  // an undefined label stays as typed
    out.append(html.substr(copied, ref - copied));
    append_reference_link(out, number->second);
    copied = close + 1;
  }
  if (more_follows && taken == html.size()) {
    // A final "[" may begin a reference; a tag opened after the last known outside position and
    // still open may hide one.
    if (html.ends_with('[')) taken = html.size() - 1;
    if (const void* open = memrchr(html.data() + outside, '<', html.size() - outside)) {
      const std::size_t tag = static_cast<const char*>(open) - html.data();
      if (find_tag_close(html, tag + 1) == kNone) taken = std::min(taken, tag);
    }
  }
  assert(copied <= taken);
  out.append(html.substr(copied, taken - copied));
  return taken;
}

void FootnoteLinks::append_section(std::string& out) const {
  const FootnoteContents contents(footnotes_, hard_soft_breaks_);
  out.append(R"(<section class="md-footnotes"><hr>)");
  for (std::size_t k = 1; k <= footnotes_.size(); ++k) {
    const DecimalText number(k);
    append_all(out, R"(<div class="md-fn-item" id="md-fn-)", number, R"("><sup class="md-fn-num">)", number,
               "</sup> ", contents[k - 1], R"(<a href="#md-fnref-)", number,
               R"(" class="md-fn-backlink" aria-label="返回引用位置">↩</a></div>)");
  }
  out.append("</section>");
}

}  // namespace quelto
