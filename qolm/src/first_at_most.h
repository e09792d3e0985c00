// A key for each position of a stack, answering "the first position at or after `from` whose key is
// at most `limit`" in logarithmic time. The container walk uses it to step over every container that
// a line passes unchanged at once. Only a minimum tree over the least keys of blocks of a few
// positions is kept here, so that a deep stack costs about a byte a position.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qolm {

class FirstAtMost {
 public:
  static constexpr uint32_t kNever = UINT32_MAX;  // the key of a position no search stops at

  // The keys stay with the caller, who can work them out from what the stack holds: `key_of(i)`
  // answers for every position below the stack's `size`. Call this whenever the key of `position`
  // is set or changed.
  template <typename KeyOf>
  void update(size_t position, size_t size, KeyOf key_of) {
    assert(position < size);
    const size_t block = position / kBlock;
    if (block >= blocks_) grow(block + 1);
    const size_t first = block * kBlock;
    const size_t last = std::min(first + kBlock, size);
    uint32_t least = kNever;
    for (size_t i = first; i < last; ++i) least = std::min(least, key_of(i));
    size_t node = block + blocks_;
    mins_[node] = least;
    for (node /= 2; node > 0; node /= 2) mins_[node] = std::min(mins_[2 * node], mins_[2 * node + 1]);
  }

  // The first position at or after `from` whose key is at most `limit`, or `end` when there is none
  // before it. Least keys left over from positions at or past `end` (a stack that was deeper) only
  // lead the search to `end`.
  template <typename KeyOf>
  size_t find(size_t from, uint32_t limit, size_t end, KeyOf key_of) const {
    if (from >= end) return end;
    const size_t block_end = std::min((from / kBlock + 1) * kBlock, end);
    for (size_t i = from; i < block_end; ++i) {
      if (key_of(i) <= limit) return i;
    }
    if (block_end == end) return end;
    // Climb from the block of `from` until a right neighbour holds a key at most `limit`, then
    // descend to its first block and look through that block's keys.
    size_t node = from / kBlock + blocks_;
    while (true) {
      if (node == 1) return end;
      if (node % 2 == 0 && mins_[node + 1] <= limit) {
        ++node;
        break;
      }
      node /= 2;
    }
    while (node < blocks_) node = mins_[2 * node] <= limit ? 2 * node : 2 * node + 1;
    const size_t first = (node - blocks_) * kBlock;
    for (size_t i = first; i < end; ++i) {
      if (key_of(i) <= limit) return i;
    }
    // The block's least key came from a position at or past `end`: a key below `end` changed
    // without update() would have led here too, or been passed over.
    assert(first + kBlock > end);
    return end;
  }

 private:
  static constexpr size_t kBlock = 16;

  void grow(size_t blocks) {
    size_t leaves = blocks_ == 0 ? 16 : blocks_;
    while (leaves < blocks) leaves *= 2;
    std::vector<uint32_t> mins(2 * leaves, kNever);
    for (size_t i = 0; i < blocks_; ++i) mins[leaves + i] = mins_[blocks_ + i];
    for (size_t node = leaves - 1; node > 0; --node) mins[node] = std::min(mins[2 * node], mins[2 * node + 1]);
    mins_ = std::move(mins);
    blocks_ = leaves;
  }

  std::vector<uint32_t> mins_;  // over the blocks' least keys: node 1 is the root, leaves from blocks_
  size_t blocks_ = 0;
};

}  // namespace qolm
