/*
 * Checks how the text of an attribute group becomes HTML attributes, once through the writer and
 * its output text, and once on the parse result itself, where the limits on entries and class
 * bytes apply.
 */
#include <gtest/gtest.h>

#include <string>

#include "render_attributes.h"

namespace qolm {
namespace {

std::string attributes_of(std::string_view text) {
  HtmlOutput out;
  write_attribute_text(out, text);
  return std::string(out.text());
}

// The id comes first, then the pairs in source order, then the classes merged into one attribute.
// A second id replaces the first, and lone # or . markers add nothing.
TEST(AttributeGroups, ReadAndWrittenInTheirOrder) {
  struct Case {
    std::string_view group;
    std::string expected;
  };
  for (const Case& c : {
           Case{"#intro .a.b data-x=1 hidden", " id=\"intro\" data-x=\"1\" hidden class=\"a b\""},
           Case{"#a #b", " id=\"b\""},
           Case{"# . .. }x", " x"},
           Case{"title=\"a b\" alt='c \"d\"'", " title=\"a b\" alt=\"c &quot;d&quot;\""},
           Case{"open=\"never closed", " open=\"never closed\""},
           Case{":on-click=go", " on-click=\"go\""},
           Case{"x=<b>", " x=\"&lt;b&gt;\""},
           Case{"", ""},
       }) {
    EXPECT_EQ(attributes_of(c.group), c.expected) << c.group;
  }
}

TEST(AttributeGroups, LimitsKeepWhatFits) {
  std::string names;
  for (int k = 0; k < 34; ++k) names += "n" + std::to_string(k) + " ";
  const ParsedAttributes parsed = parse_attribute_string(names);
  // Of the names n0 to n33 the first 32 stay; the surplus is dropped from the end.
  EXPECT_EQ(parsed.entry_count, 32u);
  EXPECT_EQ(parsed.entries[31].name, "n31");

  // 100 classes of 5 bytes, then one that would overflow 511 bytes, then a short one.
  std::string classes;
  // 85 names of 5 bytes and 84 spaces take 509 bytes. A space and "toolong" would make 517, while
  // a space and "z" end at exactly 511.
  for (int k = 0; k < 85; ++k) classes += ".c" + std::to_string(1000 + k);
  classes += ".toolong .z";
  const std::string written = parse_attribute_string(classes).classes;
  EXPECT_LE(written.size(), ParsedAttributes::kMaxClassBytes);
  // A refused class must not leave its separating space behind.
  EXPECT_NE(written.back(), ' ');
  EXPECT_EQ(written.find("toolong"), std::string::npos);
  EXPECT_EQ(written.substr(written.size() - 2), " z");
}

}  // namespace
}  // namespace qolm
