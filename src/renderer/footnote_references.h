#pragma once
// Footnote references in rendered HTML: every "[^label]" of a defined label in text outside tags
// becomes a numbered link.
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/footnotes.h"
#include "renderer/html_text.h"
#include "renderer/label_numbers.h"
#include "strings/splice.h"

namespace quelto {

// Each defined label's number, its position in the list from 1. The labels are those of the
// footnotes, which must outlive the table.
LabelNumbers footnote_numbers(const std::vector<Footnote>& footnotes);

// A "[^label]" in text: `number` is the label's, or 0 for a label no footnote defines (which stays
// as typed).
struct LinkedReference {
  std::size_t start;
  std::size_t end;
  std::size_t number = 0;
};

// Numbers the references found in `html`, the table read for all of them at once.
void number_references(std::string_view html, const LabelNumbers& numbers, std::span<LinkedReference> references);

// The splices that put each numbered reference's link in its place, the links
// (`<sup class="md-fn-ref"><a href="#md-fn-{k}" id="md-fnref-{k}">[{k}]</a></sup>`) written into
// `links`, which the splices view.
void reference_link_splices(std::span<const LinkedReference> references, std::string& links,
                            std::vector<Splice>& splices);

// The search for the references in a text of HTML, left to right, defined labels or not. Text runs
// are skipped with memchr-speed searches; only the tag a reference may stand in is looked at.
class ReferenceSearch {
 public:
  enum class Step { kFound, kDone, kWaiting };

  // The next reference (not numbered yet) at or after where the search stands. `partial` HTML ends
  // where more will follow: a reference whose reading reaches that end waits for it there
  // (kWaiting), and a final "[" is left for the bytes that follow.
  Step next(std::string_view html, bool partial, LinkedReference& found);

  // Goes on in the text whose references were replaced up to one that ended at `end` and whose link
  // now ends at `new_end`: what followed it moved with it. Also for text inserted at `end`, a place
  // outside every tag at or before where the text is settled.
  void moved_after(std::size_t end, std::size_t new_end) {
    for (std::size_t* at : {&from_, &outside_, &waiting_ref_, &scan_.at}) *at = std::max(*at, end) - end + new_end;
  }

  // Where the search goes on (at a reference that waits, that reference): the text before it stays.
  std::size_t settled() const { return from_; }

 private:
  // What a waiting reference waits for: the end of the tag it may stand in, or the end of its label.
  enum class Waiting { kNone, kTag, kLabel };

  Step wait_at(std::size_t ref, Waiting waiting);
  Step end();

  std::size_t outside_ = 0;  // a position known to lie outside every tag
  std::size_t from_ = 0;     // where the search for the next "[^" starts
  bool ended_ = false;       // an unterminated tag runs to the end
  Waiting waiting_ = Waiting::kNone;
  std::size_t waiting_ref_ = 0;  // the reference that waits
  TagCloseScan scan_;            // where the scan of its tag (or, at `at`, of its label) stopped
};

// The references linked in HTML that grows piece by piece: each piece is read while its bytes are in
// the cache, and its links are spliced in at once, moving only the bytes of the piece after them.
class StreamedReferenceLinks {
 public:
  explicit StreamedReferenceLinks(const LabelNumbers& numbers) : numbers_(&numbers) {}

  // Links the references that the HTML appended since the last call completes; a reference whose
  // reading reaches the end waits for the next piece. Without `more_follows` the HTML is complete
  // and every reference is settled.
  void link(std::string& html, bool more_follows);

  // The HTML before this offset stays as it is.
  std::size_t settled() const { return search_.settled(); }

  // `size` bytes were inserted at `at`, outside every tag and before the settled part's end.
  void inserted(std::size_t at, std::size_t size) { search_.moved_after(at, at + size); }

 private:
  const LabelNumbers* numbers_;
  ReferenceSearch search_;
  std::vector<LinkedReference> found_;
  std::string links_;  // the links of the references found, one after another
  std::vector<Splice> splices_;
};

}  // namespace quelto
