#include "util/base64.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(Base64Decode, StrictStandardForm) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"+/+/", "\xfb\xff\xbf"},
      {"TQ=", std::nullopt},     // length not a multiple of four
      {"TQ", std::nullopt},      // padding missing
      {"TR==", std::nullopt},    // stray bits in the last group
      {"T===", std::nullopt},    // too much padding
      {"TW=u", std::nullopt},    // padding inside
      {"TQ==TWFu", std::nullopt},
      {"TW Fu", std::nullopt},
      {"-_-_", std::nullopt},    // the URL alphabet is another code
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(base64_decode(text), bytes) << text;
}

}  // namespace
}  // namespace quelto
