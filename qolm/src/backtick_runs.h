// The backtick runs of a block by length, found in one pass when a code span first looks for its
// closing run: every later search for a run of one length goes on from where the last one stopped,
// so a block's code spans cost what its backticks cost.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qolm {

inline constexpr uint32_t kMaxCodeSpanRun = 32;

class BacktickRuns {
 public:
  // Forgets the runs of the last block.
  void reset() {
    collected_ = false;
#ifndef NDEBUG
    last_from_.fill(0);
#endif
  }

  // The start of the first run of exactly `length` (at most kMaxCodeSpanRun) bytes in `text` that
  // starts at or after `from`, or npos. `from` never decreases for one length within a block.
  size_t first_at_or_after(std::string_view text, uint32_t length, size_t from) {
    if (!collected_) collect(text);
    assert(length >= 1 && length <= kMaxCodeSpanRun);
#ifndef NDEBUG
    // Each length's list is passed once: a run skipped for an earlier `from` is not found again.
    assert(from >= last_from_[length]);
    last_from_[length] = from;
#endif
    uint32_t& run = first_[length];
    while (run != kNone && runs_[run].pos < from) run = runs_[run].next;
    return run == kNone ? std::string_view::npos : runs_[run].pos;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  void collect(std::string_view text);

  // The runs in the order of the text, each linked to the next of its length: one list for all
  // lengths keeps a block without code spans free of a list per length.
  struct Run {
    uint32_t pos;
    uint32_t next;
  };
  std::vector<Run> runs_;
  std::array<uint32_t, kMaxCodeSpanRun + 1> first_{};  // per length: the first run not passed yet
  bool collected_ = false;
#ifndef NDEBUG
  std::array<size_t, kMaxCodeSpanRun + 1> last_from_{};  // per length: the last search's `from`
#endif
};

}  // namespace qolm
