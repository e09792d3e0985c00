/*
 * Turns "[^label]" references in HTML text into numbered links, also when the HTML arrives bit by
 * bit. StreamedReferenceLinks::link first gathers the closed references that ReferenceSearch finds
 * outside tags, then looks up their numbers, drops the unknown ones and splices all links in at
 * once. The search keeps its position between calls, so a tag or label cut off by the end of the
 * input is resumed, not read again. As splicing shifts the text, the search must be told
 * afterwards where its unread part now begins.
 */
#include "renderer/footnote_references.h"

#include <string.h>

#include <algorithm>

#include "renderer/html_text.h"
#include "strings/append.h"
#include "strings/find_text.h"
#include "strings/splice.h"

namespace quelto {
namespace {

constexpr std::string_view kLinkOpen = R"(<sup class="md-fn-ref"><a href="#md-fn-)";
constexpr std::string_view kLinkId = R"(" id="md-fnref-)";
constexpr std::string_view kLinkText = R"(">[)";
constexpr std::string_view kLinkClose = "]</a></sup>";
// The largest 64-bit value, 18446744073709551615, has 20 digits.
constexpr std::size_t kMaxNumberDigits = 20;

// `<sup class="md-fn-ref"><a href="#md-fn-{k}" id="md-fnref-{k}">[{k}]</a></sup>`
void append_reference_link(std::string& out, std::size_t number) {
  const DecimalText k(number);
  append_all(out, kLinkOpen, k, kLinkId, k, kLinkText, k, kLinkClose);
}

// The number appears three times in a link. Reserving this much per reference spares the link text
// from growing while it is built.
constexpr std::size_t kReferenceLinkSizeBound =
    kLinkOpen.size() + kLinkId.size() + kLinkText.size() + kLinkClose.size() + 3 * kMaxNumberDigits;

}  // namespace

// Numbers start at 1, which leaves 0 to mean an undefined label.
LabelNumbers footnote_numbers(const std::vector<Footnote>& footnotes) {
  LabelNumbers numbers;
  numbers.reserve(footnotes.size());
  for (std::size_t k = 1; k <= footnotes.size(); ++k) numbers.insert(footnotes[k - 1].label, k);
  return numbers;
}

// Reports every closed reference outside tags, defined or not. With `partial`, more text may
// follow, so an undecided reference gives kWaiting; without it, the end of the text decides.
ReferenceSearch::Step ReferenceSearch::next(std::string_view html, bool partial, LinkedReference& found) {
  while (!ended_) {
    const std::size_t ref = find_byte_pair(html, "[^", from_);
    if (ref == std::string_view::npos) {
      // A final "[" is looked at again, since its "^" may come next: 10 bytes ending in "[" resume
      // at 9.
      from_ = std::max(from_, partial && html.ends_with('[') ? html.size() - 1 : html.size());
      return Step::kDone;
    }
    // Only a tag opened since the last known outside position can hold the reference: look back for
    // its "<" instead of walking every tag of the document.
    if (const void* open = memrchr(html.data() + outside_, '<', ref - outside_)) {
      // A scan that waited for more of this tag goes on where it stopped.
      if (waiting_ != Waiting::kTag || ref != waiting_ref_) {
        scan_ = {.at = static_cast<std::size_t>(static_cast<const char*>(open) - html.data()) + 1};
      }
      const std::size_t close = continue_tag_close(html, scan_);
      // In a complete text, a tag that never closes hides everything after it, so the search ends
      // for good.
      if (close == std::string_view::npos) return partial ? wait_at(ref, Waiting::kTag) : end();
      waiting_ = Waiting::kNone;
      // In `<a title="[^1]">` the reference is at 10 and the tag closes at 15, so the search
      // resumes at 16.
      if (close > ref) {  // inside the tag: left alone
        outside_ = from_ = close + 1;
        continue;
      }
    }
    outside_ = ref;
    // A label holds neither "[" nor "<": stopping there keeps runs of "[^" linear. A scan that waited
    // for more of this label goes on where it stopped.
    std::size_t close = waiting_ == Waiting::kLabel && ref == waiting_ref_ ? scan_.at : ref + 2;
    while (close < html.size() && html[close] != ']' && html[close] != '<' && html[close] != '[') ++close;
    if (close == html.size() && partial) {
      // `scan_` serves tags and labels alike; `waiting_` tells which of them the saved position
      // belongs to.
      scan_.at = close;
      return wait_at(ref, Waiting::kLabel);
    }
    waiting_ = Waiting::kNone;
    if (close < html.size() && html[close] == ']') {
      found = {ref, close + 1};
      from_ = close + 1;
      return Step::kFound;
    }
    // The stopping byte may itself begin a reference: in "[^a[^b]" the first try stops at 3, and
    // the next finds the reference from 3 to 7.
    from_ = ref + 1;
  }
  return Step::kDone;
}

// The splices view `links`, so it must stay unchanged until they are applied. Only the end offsets
// are noted while it grows, and the views are made once it is complete.
void reference_link_splices(std::span<const LinkedReference> references, std::string& links,
                            std::vector<Splice>& splices) {
  links.clear();
  links.reserve(references.size() * kReferenceLinkSizeBound);
  std::vector<std::size_t> link_ends;
  link_ends.reserve(references.size());
  for (const LinkedReference& reference : references) {
    append_reference_link(links, reference.number);
    link_ends.push_back(links.size());
  }
  splices.clear();
  splices.reserve(references.size() + 1);
  for (std::size_t k = 0; k < references.size(); ++k) {
    const std::size_t link_start = k == 0 ? 0 : link_ends[k - 1];
    splices.push_back({references[k].start, references[k].end,
                       std::string_view(links).substr(link_start, link_ends[k] - link_start)});
  }
}

void number_references(std::string_view html, const LabelNumbers& numbers, std::span<LinkedReference> references) {
  const auto label = [html](const LinkedReference& reference) {
    // For "[^ab]" at 10 to 15 this takes 2 bytes from 12.
    return html.substr(reference.start + 2, reference.end - reference.start - 3);
  };
  // All labels are prefetched before the first lookup, so that lookups wait less for memory.
  for (const LinkedReference& reference : references) numbers.prefetch(label(reference));
  for (LinkedReference& reference : references) reference.number = numbers.find(label(reference));
}

ReferenceSearch::Step ReferenceSearch::wait_at(std::size_t ref, Waiting waiting) {
  // Resuming at the same reference lets the next call recognise it and continue the saved scan.
  from_ = waiting_ref_ = ref;
  waiting_ = waiting;
  return Step::kWaiting;
}

ReferenceSearch::Step ReferenceSearch::end() {
  ended_ = true;
  return Step::kDone;
}

void StreamedReferenceLinks::link(std::string& html, bool more_follows) {
  found_.clear();
  LinkedReference reference;
  while (search_.next(html, more_follows, reference) == ReferenceSearch::Step::kFound) found_.push_back(reference);
  // Labels are read from `html` by offset, so this must come before the splice.
  number_references(html, *numbers_, found_);
  std::erase_if(found_, [](const LinkedReference& found) { return found.number == 0; });
  if (found_.empty()) return;
  reference_link_splices(found_, links_, splices_);
  // The bytes after the last link don't change, so they locate its new end: if 100 bytes with the
  // last reference ending at 40 grow to 180, the end moves to 180 - 60 = 120.
  const std::size_t after_last = html.size() - found_.back().end;
  splice_text(html, splices_);
  search_.moved_after(found_.back().end, html.size() - after_last);
}

}  // namespace quelto
