// The chunked array behind the parser's large arrays: records keep their values and addresses across
// chunk boundaries, and a cleared array is refilled from the start.
#include "chunked_vector.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qolm {
namespace {

struct Record {
  uint32_t a = 7;
  uint32_t b = 0;
};

TEST(ChunkedVector, KeepsValuesAndAddressesAcrossChunks) {
  ChunkedVector<Record> records;
  EXPECT_TRUE(records.empty());
  records.emplace_back();
  const Record* first = &records[0];
  for (uint32_t i = 1; i < 1000; ++i) records.push_back({i, i * 3});
  ASSERT_EQ(records.size(), 1000u);
  EXPECT_EQ(first, &records[0]);  // growing moved nothing
  EXPECT_EQ(records[0].a, 7u);
  for (uint32_t i = 1; i < 1000; ++i) {
    ASSERT_EQ(records[i].a, i);
    ASSERT_EQ(records[i].b, i * 3);
  }
  records.pop_back();
  EXPECT_EQ(records.back().a, 998u);
  records.clear();
  EXPECT_TRUE(records.empty());
  records.push_back({5, 6});
  EXPECT_EQ(records.size(), 1u);
  EXPECT_EQ(records.back().b, 6u);
  EXPECT_EQ(first, &records[0]);  // the first chunk is used again
}

}  // namespace
}  // namespace qolm
