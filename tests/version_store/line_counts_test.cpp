#include "version_store/line_counts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quelto {
namespace {

struct CountCase {
  const char* name;
  std::string base;
  std::string content;
  std::int64_t added;
  std::int64_t removed;
};

TEST(LineCounts, MinimalCountsOfTypicalChanges) {
  const std::vector<CountCase> cases = {
      {"first version of two lines", "", "a\nb", 2, 0},
      {"final line break added", "a\nb", "a\nb\n", 1, 1},
      {"every LF becomes CRLF", "a\nb\nc", "a\r\nb\r\nc", 2, 2},
      {"lone CR ends a line", "a\rb\r", "a\rb\rc", 1, 0},
      {"the empty text has no lines", "a\n", "", 0, 1},
      {"first version with every kind of line end", "", "a\r\nb\n\rc", 4, 0},
      {"every line removed", "a\r\nb\n\rc", "", 0, 4},
      {"unchanged", "x\ny\n", "x\ny\n", 0, 0},
      {"one line changed in the middle", "1\n2\n3\n4\n", "1\n2\nthree\n4\n", 1, 1},
      {"lines moved", "a\nb\nc\nd\n", "c\nd\na\nb\n", 2, 2},
      {"rewritten whole", "a\nb\n", "c\nd\ne\n", 3, 2},
  };
  for (const auto& c : cases) {
    const auto counts = line_counts(c.base, c.content);
    ASSERT_TRUE(counts) << c.name;
    EXPECT_EQ(counts->added, c.added) << c.name;
    EXPECT_EQ(counts->removed, c.removed) << c.name;
  }
}

TEST(LineCounts, TextThatIsNotUtf8OnEitherSideHasNoCounts) {
  const std::string gb18030 = "\xc4\xe3\xba\xc3\n";  // 你好 in GB18030
  EXPECT_FALSE(line_counts("", gb18030));
  EXPECT_FALSE(line_counts(gb18030, "ok\n"));
  EXPECT_TRUE(line_counts("", "\xe4\xbd\xa0\xe5\xa5\xbd\n"));
}

// The textbook dynamic programme, for comparison on random inputs.
std::size_t reference_lcs(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) next[j + 1] = a[i] == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
    std::swap(row, next);
  }
  return row[b.size()];
}

// The counts that the textbook LCS of the two texts' lines gives.
void expect_textbook_counts(const std::string& base, const std::string& content, int round) {
  const auto old_lines = split_lines(base);
  const auto new_lines = split_lines(content);
  const auto common = static_cast<std::int64_t>(reference_lcs(old_lines, new_lines));
  const auto counts = line_counts(base, content);
  ASSERT_TRUE(counts) << round;
  EXPECT_EQ(counts->removed, static_cast<std::int64_t>(old_lines.size()) - common) << round;
  EXPECT_EQ(counts->added, static_cast<std::int64_t>(new_lines.size()) - common) << round;
}

// Few distinct lines make long common runs and long carry chains across the 64-bit words.
TEST(LineCounts, AgreesWithTheTextbookLcsOnRandomDocuments) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const auto document = [&] {
      std::string text;
      const int lines = static_cast<int>(random() % 300);
      const int alphabet = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < lines; ++i) text += std::string(1, static_cast<char>('a' + random() % alphabet)) + (random() % 9 ? "\n" : "\r\n");
      return text;
    };
    const std::string base = document();
    const std::string content = round % 3 ? document() : base.substr(0, base.size() / 2) + "z\n" + base.substr(base.size() / 2);
    expect_textbook_counts(base, content, round);
  }
}

// Documents shaped like Markdown over many words of 64 lines: blank lines and fences met so often
// that their match rows are built once, beside prose lines met a few times each, stepped from their
// positions; both kinds of step meet in one pass and carry into each other.
TEST(LineCounts, AgreesWithTheTextbookLcsWhereFrequentAndRareLinesMix) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    const int vocabulary = 20 + static_cast<int>(random() % 400);
    const auto document = [&] {
      std::string text;
      const int lines = 300 + static_cast<int>(random() % 1200);
      for (int i = 0; i < lines; ++i) {
        const auto pick = random() % 10;
        text += pick < 3 ? "\n" : pick == 3 ? "```\n" : "prose " + std::to_string(random() % vocabulary) + "\n";
      }
      return text;
    };
    const std::string base = document();
    const std::string content = document();
    expect_textbook_counts(base, content, round);
  }
}

}  // namespace
}  // namespace quelto
