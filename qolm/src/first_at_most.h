// A key for each position of a stack, answering "the first position at or after `from` whose key is
// at most `limit`" in logarithmic time (a minimum tree over the positions). The container walk uses
// it to step over every container that a line passes unchanged at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qolm {

class FirstAtMost {
 public:
  static constexpr uint32_t kNever = UINT32_MAX;  // the key of a position no search stops at

  // Sets the key of `position`, growing the positions as needed; new positions hold kNever.
  void set(size_t position, uint32_t key) {
    if (position >= leaves_) grow(position + 1);
    size_t node = position + leaves_;
    mins_[node] = key;
    for (node /= 2; node > 0; node /= 2) mins_[node] = std::min(mins_[2 * node], mins_[2 * node + 1]);
  }

  // The first position at or after `from` whose key is at most `limit`, or `end` when there is none
  // before it.
  size_t find(size_t from, uint32_t limit, size_t end) const {
    if (from >= end || from >= leaves_) return end;
    size_t node = from + leaves_;
    if (mins_[node] > limit) {
      // Climb until a right neighbour holds a key at most `limit`, then descend to its first one.
      while (true) {
        if (node == 1) return end;
        if (node % 2 == 0 && mins_[node + 1] <= limit) {
          ++node;
          break;
        }
        node /= 2;
      }
      while (node < leaves_) node = mins_[2 * node] <= limit ? 2 * node : 2 * node + 1;
    }
    const size_t position = node - leaves_;
    return position < end ? position : end;
  }

 private:
  void grow(size_t positions) {
    size_t leaves = leaves_ == 0 ? 16 : leaves_;
    while (leaves < positions) leaves *= 2;
    std::vector<uint32_t> mins(2 * leaves, kNever);
    for (size_t i = 0; i < leaves_; ++i) mins[leaves + i] = mins_[leaves_ + i];
    for (size_t node = leaves - 1; node > 0; --node) mins[node] = std::min(mins[2 * node], mins[2 * node + 1]);
    mins_ = std::move(mins);
    leaves_ = leaves;
  }

  std::vector<uint32_t> mins_;  // node 1 is the root; the leaves start at index leaves_
  size_t leaves_ = 0;
};

}  // namespace qolm
