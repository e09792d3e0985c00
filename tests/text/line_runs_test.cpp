/*
 * Checks which runs of equal lines are found between two texts, and that the search gives up past
 * a limit on edits. Texts are written as strings in which each letter stands for a line.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

#include "text/line_runs.h"

namespace quelto {

// Stays outside the unnamed namespace: gtest finds it by argument-dependent lookup, which would
// not see it in there.
void PrintTo(const LineRun& run, std::ostream* os) { *os << '{' << run.old_start << ',' << run.new_start << ',' << run.count << '}'; }

namespace {

std::vector<std::string_view> lines(std::string_view letters) {
  std::vector<std::string_view> split;
  for (std::size_t at = 0; at < letters.size(); ++at) split.push_back(letters.substr(at, 1));
  return split;
}

struct Case {
  const char* name;
  std::string_view before;  // a line a letter
  std::string_view after;
  std::vector<LineRun> runs;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LineRuns : public ::testing::TestWithParam<Case> {};

TEST_P(LineRuns, KeepALongestCommonRunOfLines) {
  EXPECT_EQ(equal_line_runs(lines(GetParam().before), lines(GetParam().after), 100), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, LineRuns,
    ::testing::Values(Case{"Same", "abc", "abc", {{0, 0, 3}}}, Case{"BothEmpty", "", "", {}},
                      Case{"AllNew", "", "xy", {}}, Case{"AllGone", "ab", "", {}},
                      Case{"TwoChangesApart", "abcdefg", "aXcdeYg", {{0, 0, 1}, {2, 2, 3}, {6, 6, 1}}},
                      Case{"InsertedAndRemoved", "abcd", "aXbd", {{0, 0, 1}, {1, 2, 1}, {3, 3, 1}}},
                      Case{"MovedLine", "abcde", "bcdae", {{1, 0, 3}, {4, 4, 1}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LineRuns, GivesUpBeyondTheMostEdits) {
  // Nothing is shared, so six removals and six insertions make 12 edits: a limit of 11 yields no
  // value, while 12 yields one. Equal lines at the ends cost nothing, as the next case shows.
  EXPECT_FALSE(equal_line_runs(lines("abcdef"), lines("uvwxyz"), 11));
  EXPECT_TRUE(equal_line_runs(lines("abcdef"), lines("uvwxyz"), 12));
  EXPECT_EQ(*equal_line_runs(lines("xabcdefx"), lines("xuvwxyzx"), 12), (std::vector<LineRun>{{0, 0, 1}, {7, 7, 1}}));
}

}  // namespace
}  // namespace quelto
