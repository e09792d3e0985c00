#include "strings/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quelto {
namespace {

TEST(Utf8, Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xe4\xb8\xad\xe6\x96\x87", true},  // 中文
      {"\xf0\x9f\x98\x80", true},          // U+1F600
      {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
      {"\xff", false},
      {"\xc0\xaf", false},                 // overlong "/"
      {"\xe0\x80\xaf", false},             // overlong "/"
      {"\xed\xa0\x80", false},             // surrogate U+D800
      {"\xf4\x90\x80\x80", false},         // above U+10FFFF
      {"\xe4\xb8", false},                 // cut short
      {"a\x80", false},                    // lone continuation
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

// Long ASCII runs are checked a word at a time: a bad byte is still found at every offset.
TEST(Utf8, ValidPrefixStopsAtTheFirstBadByteAnywhere) {
  for (std::size_t at = 0; at < 20; ++at) {
    std::string text(24, 'a');
    text[at] = '\xff';
    EXPECT_EQ(valid_utf8_prefix(text), at) << at;
    text.replace(at, 1, "\xe4\xb8\xad");  // a valid character in its place
    EXPECT_EQ(valid_utf8_prefix(text), text.size()) << at;
  }
}

// Checked in pieces cut anywhere, even inside a character, a text gives the answer of the whole.
TEST(Utf8, CheckInPiecesFindsWhatTheWholeCheckFinds) {
  const std::string texts[] = {"a\xe4\xb8\xad\xf0\x9f\x98\x80" "b", "ab\xe4\xb8", "\xe4\xb8\xad\xff\xe4\xb8\xad",
                               "x\xed\xa0\x80", "\x80", "a\xf0\x9f\x98", "\xc0\xafz", "\xe4\xb8\xad\xe4\x41"};
  for (const std::string& text : texts) {
    const std::size_t valid = valid_utf8_prefix(text);
    const std::optional<std::size_t> expected = valid == text.size() ? std::nullopt : std::optional(valid);
    for (std::size_t first = 0; first <= text.size(); ++first) {
      for (std::size_t second = first; second <= text.size(); ++second) {
        Utf8Check check;
        check.feed(std::string_view(text).substr(0, first));
        check.feed(std::string_view(text).substr(first, second - first));
        check.feed(std::string_view(text).substr(second));
        EXPECT_EQ(check.finish(), expected) << text << " cut at " << first << " and " << second;
      }
    }
  }
}

TEST(Utf8, Utf16LengthCountsAstralCharactersTwice) {
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xe4\xb8\xad"), 1u);
  EXPECT_EQ(utf16_length("a\xf0\x9f\x98\x80"), 3u);
}

}  // namespace
}  // namespace quelto
