/*
 * Checks the rules of the position map in memory: paths match without letter case, a full map
 * makes room by dropping the entry with the oldest updated_at, and a merge keeps the newer report
 * of a document. The tests work on plain maps with hand-set stamps, so neither a file nor the
 * clock takes part.
 */
#include "library/library_positions.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

// Fills the map directly, not through store_position, so nothing is evicted on the way. The stamps
// rise with i, which makes "/docs/0.md" with 1000 the oldest.
Positions full_library() {
  Positions positions;
  for (std::size_t i = 0; i < kPositionLimit; ++i) {
    positions["/docs/" + std::to_string(i) + ".md"] = {.y = 1, .ratio = 0.1, .updated_at = 1000 + std::int64_t(i)};
  }
  return positions;
}

TEST(Positions, KeysMatchWithoutLetterCaseAndKeepTheFirstSpelling) {
  Positions positions;
  EXPECT_EQ(store_position(positions, "/Docs/Ärger.md", {.y = 1, .updated_at = 5}), "/Docs/Ärger.md");
  EXPECT_EQ(store_position(positions, "/DOCS/ärger.MD", {.y = 2, .updated_at = 6}), "/Docs/Ärger.md");
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions.begin()->second.y, 2);
  EXPECT_EQ(position_key_for(positions, "/docs/ÄRGER.md"), "/Docs/Ärger.md");
  EXPECT_EQ(position_key_for(positions, "/docs/other.md"), std::nullopt);
}

TEST(Positions, TheOldestGivesWayToTheFiveHundredAndFirst) {
  auto positions = full_library();
  store_position(positions, "/docs/7.md", {.updated_at = 9999});
  EXPECT_EQ(positions.size(), kPositionLimit) << "a known document adds nothing";
  EXPECT_TRUE(positions.contains("/docs/0.md"));

  store_position(positions, "/docs/new.md", {.updated_at = 9999});
  EXPECT_EQ(positions.size(), kPositionLimit);
  EXPECT_FALSE(positions.contains("/docs/0.md"));
  EXPECT_TRUE(positions.contains("/docs/new.md"));
}

TEST(Positions, AReportJustStoredIsNeverTheOneEvicted) {
  Positions positions;
  // The <= runs one store past the limit. All stamps are equal, so age alone cannot choose the
  // entry to drop, and the new one must still survive.
  for (std::size_t i = 0; i <= kPositionLimit; ++i) {
    store_position(positions, "/d/" + std::to_string(i), {.updated_at = 7});
    ASSERT_TRUE(positions.contains("/d/" + std::to_string(i)));
  }
  EXPECT_EQ(positions.size(), kPositionLimit);
}

TEST(Positions, MergeKeepsTheNewerAndOurOwnReportOnATie) {
  const Positions file = {{"/a", {.y = 1, .updated_at = 10}},
                          {"/b", {.y = 1, .updated_at = 10}},
                          {"/c", {.y = 1, .updated_at = 10}},
                          {"/d", {.y = 1, .updated_at = 10}}};
  const Positions memory = {{"/a", {.y = 2, .updated_at = 11}},
                            {"/b", {.y = 2, .updated_at = 10}},
                            {"/c", {.y = 2, .updated_at = 10}},
                            {"/d", {.y = 2, .updated_at = 9}},
                            {"/e", {.y = 2, .updated_at = 1}}};
  auto merged = file;
  // The keys in the last argument win a tie: at 10 against 10, "/c" takes memory's report while
  // "/b" keeps the file's. They win nothing more: "/d" is listed too, but its 9 loses to the
  // file's 10.
  merge_positions(merged, memory, {"/c", "/d"});
  const struct {
    const char* key;
    double y;
  } expected[] = {{"/a", 2}, {"/b", 1}, {"/c", 2}, {"/d", 1}, {"/e", 2}};
  for (const auto& e : expected) EXPECT_EQ(merged.at(e.key).y, e.y) << e.key;
}

}  // namespace
}  // namespace quelto
