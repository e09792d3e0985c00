/*
 * Checks base64 in both directions: the decoder accepts only the padded standard form and reports
 * the offset of the first fault, and what the encoder writes must decode to the same bytes.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(Base64Decode, StrictStandardFormWithTheFirstFaultDescribed) {
  // A row holds either the decoded bytes or the exact error text. For one byte, only the top two
  // bits of the second symbol count: Q is 16, 010000, and passes, while R is 17, 010001, and has a
  // bit set that belongs to no byte.
  const std::pair<std::string_view, std::expected<std::string, std::string>> cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"+/+/", "\xfb\xff\xbf"},
      {"TQ=", std::unexpected("invalid length 3")},
      {"TQ", std::unexpected("invalid length 2")},  // padding missing
      {"TR==", std::unexpected("invalid last symbol 'R' at offset 1")},  // stray bits
      {"T===", std::unexpected("invalid symbol '=' at offset 1")},      // too much padding
      {"TW=u", std::unexpected("invalid symbol '=' at offset 2")},      // padding inside
      {"TQ==TWFu", std::unexpected("invalid symbol '=' at offset 2")},
      {"TW Fu", std::unexpected("invalid symbol 0x20 at offset 2")},
      {"-_-_", std::unexpected("invalid symbol '-' at offset 0")},  // the URL alphabet is another code
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(base64_decode(text), bytes) << text;
}

TEST(Base64Encode, PadsTheLastGroupAndRoundTrips) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"\xfb\xff\xbf", "+/+/"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), std::string(bytes));
  }
}

}  // namespace
}  // namespace quelto
