#include "renderer/footnotes.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(ExtractFootnotes, BlanksDefinitionsAndKeepsTheFirst) {
  const ExtractedFootnotes result = extract_footnotes("[^1]: a\n    b\n[^1]: c\nx[^1]");
  EXPECT_EQ(result.text, "\n\n\nx[^1]");
  ASSERT_EQ(result.footnotes.size(), 1u);
  EXPECT_EQ(result.footnotes[0].label, "1");
  EXPECT_EQ(result.footnotes[0].content, "a\nb");
}

TEST(ExtractFootnotes, NotDefinitions) {
  for (const char* text : {" [^x]: y", "[^a b]: y", "[^]: y", "[^x] y", "```\n[^x]: y\n```"}) {
    const ExtractedFootnotes result = extract_footnotes(text);
    EXPECT_TRUE(result.footnotes.empty()) << text;
    EXPECT_EQ(result.text, text);
  }
}

TEST(ExtractFootnotes, UnicodeLabelsBlankLinesAndFinalFeed) {
  const ExtractedFootnotes result = extract_footnotes("[^注释-1]: 内容\n\n    not a continuation\n");
  ASSERT_EQ(result.footnotes.size(), 1u);
  EXPECT_EQ(result.footnotes[0].label, "注释-1");
  EXPECT_EQ(result.footnotes[0].content, "内容");
  EXPECT_EQ(result.text, "\n\n    not a continuation\n");
}

}  // namespace
}  // namespace quelto
