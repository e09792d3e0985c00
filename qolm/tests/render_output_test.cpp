// The output's HTML escaper tests many bytes at once; a special byte must be found wherever it
// falls: at the start or end of a block of bytes, across two blocks, or in the short tail.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "render_output.h"

namespace qolm {
namespace {

std::string escaped_one_by_one(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\0': break;
      default: out += c; break;
    }
  }
  return out;
}

std::string escaped(std::string_view text) {
  HtmlOutput out;
  out.write_escaped(text, Escape::Html);
  return std::string(out.text());
}

TEST(HtmlOutputEscape, FindsSpecialBytesAtEveryPosition) {
  using namespace std::string_view_literals;
  for (const std::string_view special : {"\""sv, "&"sv, "<"sv, ">"sv, "\0"sv, "<&"sv}) {
    for (size_t length = 0; length <= 40; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        std::string text(length, 'x');
        text.insert(at, special);
        EXPECT_EQ(escaped(text), escaped_one_by_one(text)) << "special at " << at << " of " << text.size();
      }
    }
  }
}

TEST(HtmlOutputEscape, EscapesEverySpecialOfADenseRun) {
  const std::string text = std::string("a<b>c&d\"e") + '\0' + "\xC3\xA9<<<<<<<<<<<<<<<<<<>>&&\"\"" + '\0';
  EXPECT_EQ(escaped(text), escaped_one_by_one(text));
  EXPECT_EQ(escaped("\xFF\x80<"), "\xFF\x80&lt;");
}

}  // namespace
}  // namespace qolm
