// The search behind the container walk, against a plain scan of the same keys: every start and
// limit, across the growth of its tree and with positions past the end left over from a longer stack.
#include "first_at_most.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qolm {
namespace {

size_t scan(const std::vector<uint32_t>& keys, size_t from, uint32_t limit, size_t end) {
  for (size_t i = from; i < end; ++i) {
    if (keys[i] <= limit) return i;
  }
  return end;
}

TEST(FirstAtMost, FindsWhatAScanFinds) {
  FirstAtMost search;
  std::vector<uint32_t> keys;
  const auto key_of = [&](size_t i) { return keys[i]; };
  for (uint32_t i = 0; i < 70; ++i) {
    keys.push_back(i % 7 == 3 ? 0 : i % 5 == 0 ? FirstAtMost::kNever : (i * 13) % 9 + 1);
    search.update(i, keys.size(), key_of);
  }
  for (const size_t end : {size_t{70}, size_t{33}, size_t{1}}) {
    for (size_t from = 0; from <= end; ++from) {
      for (uint32_t limit = 0; limit <= 10; ++limit) {
        ASSERT_EQ(search.find(from, limit, end, key_of), scan(keys, from, limit, end))
            << "from " << from << " limit " << limit << " end " << end;
      }
    }
  }
  keys[5] = 0;  // a key lowered in place
  search.update(5, keys.size(), key_of);
  EXPECT_EQ(search.find(4, 0, 70, key_of), 5u);
  keys[5] = FirstAtMost::kNever;  // and raised again: its block's least key goes with it
  search.update(5, keys.size(), key_of);
  EXPECT_EQ(search.find(4, 0, 70, key_of), scan(keys, 4, 0, 70));
}

}  // namespace
}  // namespace qolm
