// The index of a block's backtick runs that code spans search for their closing run.
#include "backtick_runs.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qolm {
namespace {

TEST(BacktickRuns, FindsRunsOfExactlyOneLengthFromAPosition) {
  BacktickRuns runs;
  constexpr std::string_view text = "`a``b```c``d`";  // runs at 0 (1), 2 (2), 5 (3), 9 (2), 12 (1)
  struct Query {
    uint32_t length;
    size_t from;
    size_t found;
  };
  constexpr size_t kNone = std::string_view::npos;
  for (const Query q : {Query{1, 0, 0}, Query{1, 1, 12}, Query{2, 0, 2}, Query{2, 3, 9}, Query{2, 10, kNone},
                        Query{3, 0, 5}, Query{4, 0, kNone}}) {
    runs.reset();
    EXPECT_EQ(runs.first_at_or_after(text, q.length, q.from), q.found) << q.length << " from " << q.from;
  }
  // Within one block the searches go on from where they stopped; the next block starts afresh.
  runs.reset();
  EXPECT_EQ(runs.first_at_or_after(text, 2, 3), 9u);
  EXPECT_EQ(runs.first_at_or_after(text, 2, 9), 9u);
  runs.reset();
  EXPECT_EQ(runs.first_at_or_after("``", 2, 0), 0u);
  EXPECT_EQ(runs.first_at_or_after("``", 1, 0), std::string_view::npos);
}

}  // namespace
}  // namespace qolm
