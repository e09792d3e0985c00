/*
 * Checks that find_source_line maps text selected on the rendered page back to a 1-based line of
 * the Markdown source, whatever marks and line breaks the source has.
 */
#include "server/editor_api/source_line.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(SourceLine, FindsTheLineUnderTheMarks) {
  std::string source;
  for (int i = 1; i < 12; ++i) source += "filler " + std::to_string(i) + "\r\n";
  source += "**Hello** _world_\n";
  EXPECT_EQ(find_source_line(source, "Hello world"), 12u);
  struct Case {
    std::string_view source;
    std::string_view selection;
    std::uint32_t line;
  } cases[] = {
      // A short earlier line wholly inside a longer selection wins over the later line.
      {"intro\n# Title\nFirst para line\nsecond line\n", "Title First para line second line", 2},
      {"zz\n\n***\nlong line here\n", "here is long line here and more", 4},
      {"x\ny\n", "***", 1},
      {"x\ny\n", "nowhere", 1},
      {"one\ntwo\n", "two", 2},
      {"one\ntwo", "two", 2},
      {"`code` span\n", "code span", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(find_source_line(c.source, c.selection), c.line) << c.selection;
}

}  // namespace
}  // namespace quelto
