/*
 * Indexes the backtick runs of a text in one pass, chaining runs of equal length by their indices
 * in one shared vector.
 */
#include "backtick_runs.h"

namespace qolm {

void BacktickRuns::collect(std::string_view text) {
  collected_ = true;
  runs_.clear();
  first_.fill(kNone);
  std::array<uint32_t, kMaxCodeSpanRun + 1> last;
  last.fill(kNone);
  for (size_t p = text.find('`'); p != std::string_view::npos; p = text.find('`', p)) {
    size_t q = p;
    while (q < text.size() && text[q] == '`') ++q;
    // Longer runs get no entry but are still skipped whole, so their tail never counts as a
    // shorter run.
    if (const size_t length = q - p; length <= kMaxCodeSpanRun) {
      const auto index = static_cast<uint32_t>(runs_.size());
      runs_.push_back({static_cast<uint32_t>(p), kNone});
      (last[length] == kNone ? first_[length] : runs_[last[length]].next) = index;
      last[length] = index;
    }
    p = q;
  }
}

}  // namespace qolm
