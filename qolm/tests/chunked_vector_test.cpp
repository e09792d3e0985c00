// The chunked array behind the parser's large arrays: records keep their values across chunk
// boundaries and while the first chunk grows, records past the first chunk keep their addresses, and a
// cleared array is refilled from the start.
#include "chunked_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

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
  for (uint32_t i = 1; i < 200; ++i) records.push_back({i, i * 3});
  const Record* first = &records[0];  // the first chunk has its full size now
  const Record* later = &records[199];
  for (uint32_t i = 200; i < 1000; ++i) records.push_back({i, i * 3});
  ASSERT_EQ(records.size(), 1000u);
  EXPECT_EQ(first, &records[0]);  // growing past the first chunk moved nothing
  EXPECT_EQ(later, &records[199]);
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

TEST(ChunkedVector, ArrayThatKeepsAddressesNeverMovesARecord) {
  ChunkedVector<Record, Addresses::Kept> records;
  records.push_back({1, 0});
  const Record* first = &records[0];
  for (uint32_t i = 1; i < 300; ++i) records.push_back({i, 0});
  EXPECT_EQ(first, &records[0]);
  EXPECT_EQ(records[0].a, 1u);
  EXPECT_EQ(records[299].a, 299u);
}

TEST(ChunkedVector, PopsAcrossAChunkBoundaryAndGrowsAgain) {
  ChunkedVector<Record> records;
  for (uint32_t i = 0; i < 257; ++i) records.push_back({i, 0});
  records.pop_back();
  records.pop_back();  // back into the chunk before
  records.push_back({900, 1});
  records.push_back({901, 2});
  records.push_back({902, 3});
  ASSERT_EQ(records.size(), 258u);
  EXPECT_EQ(records[254].a, 254u);
  EXPECT_EQ(records[255].a, 900u);
  EXPECT_EQ(records[256].a, 901u);
  EXPECT_EQ(records[257].a, 902u);
}

TEST(ChunkedVector, ReleasedArrayKeepsItsFirstChunksAndGrowsAgain) {
  ChunkedVector<Record> records;
  for (uint32_t i = 0; i < 3; ++i) records.push_back({i, 0});
  records.release_if_large();
  EXPECT_EQ(records.size(), 3u);  // a small array is kept as it is
  for (uint32_t i = 3; i < 3000; ++i) records.push_back({i, 0});
  const Record* first = &records[0];
  records.release_if_large();
  EXPECT_TRUE(records.empty());
  for (uint32_t i = 0; i < 3000; ++i) records.push_back({i + 1000, 0});
  EXPECT_EQ(&records[0], first);
  EXPECT_EQ(records[0].a, 1000u);
  EXPECT_EQ(records[2999].a, 3999u);
}

TEST(ChunkedVector, MovedFromArrayIsEmptyAndUsable) {
  ChunkedVector<Record> source;
  for (uint32_t i = 0; i < 300; ++i) source.push_back({i, 0});
  ChunkedVector<Record> target(std::move(source));
  source.push_back({77, 0});  // must not write into the chunks that moved away
  ASSERT_EQ(target.size(), 300u);
  EXPECT_EQ(target[0].a, 0u);
  EXPECT_EQ(target[299].a, 299u);
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(source[0].a, 77u);
  source = std::move(target);
  EXPECT_EQ(source.size(), 300u);
  EXPECT_TRUE(target.empty());
}

TEST(ChunkedVector, FreesRecordsDoneWithAndRefillsTheirChunks) {
  ChunkedVector<Record> records;
  for (uint32_t i = 0; i < 1000; ++i) records.push_back({i, 0});
  records.release_between(0, 300);
  records.release_between(300, 990);  // from where the last call ended, as a pass moves on
  for (uint32_t i = 990; i < 1000; ++i) ASSERT_EQ(records[i].a, i);
  EXPECT_EQ(records[0].a, 0u);  // the first chunk stays
  for (uint32_t i = 1000; i < 1100; ++i) records.push_back({i, 0});
  EXPECT_EQ(records[1099].a, 1099u);
  records.clear();
  for (uint32_t i = 0; i < 1100; ++i) records.push_back({i + 5, 0});
  for (uint32_t i = 0; i < 1100; ++i) ASSERT_EQ(records[i].a, i + 5);
}

}  // namespace
}  // namespace qolm
