#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "server/access_token.h"
#include "server/port_choice.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

TEST(AccessToken, IsSixtyFourLowercaseHexDigitsAndNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    std::string token = make_access_token();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }));
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(PortChoice, PortVariableForms) {
  auto always_free = [](std::uint16_t) { return true; };
  struct Case {
    std::optional<std::string_view> variable;
    std::uint16_t expected;
  };
  const Case cases[] = {{"9000", 9000},   {"+9000", 9000}, {"0", 0},         {"65535", 65535},
                        {"65536", 8858},  {"-1", 8858},    {" 9000", 8858},  {"9000 ", 8858},
                        {"", 8858},       {"+", 8858},     {"0x10", 8858},   {std::nullopt, 8858}};
  for (const auto& c : cases)
    EXPECT_EQ(choose_port(c.variable, always_free), c.expected) << c.variable.value_or("<unset>");
}

TEST(PortChoice, FirstFreePortFrom8858Upward) {
  std::vector<std::uint16_t> probed;
  auto only_8859_free = [&](std::uint16_t port) {
    probed.push_back(port);
    return port == 8859;
  };
  EXPECT_EQ(find_free_port(only_8859_free), 8859);
  EXPECT_EQ(probed, (std::vector<std::uint16_t>{8858, 8859}));

  std::size_t tried = 0;
  EXPECT_EQ(find_free_port([&](std::uint16_t) { return ++tried, false; }), std::nullopt);
  EXPECT_EQ(tried, 56678u);
  EXPECT_EQ(choose_port(std::nullopt, [](std::uint16_t) { return false; }), 8858);
}

TEST(PortChoice, ReadsThePortVariableOfTheProcess) {
  testing::ScopedEnv env{{"PORT", "+9123"}};
  EXPECT_EQ(choose_port(), 9123);
}

}  // namespace
}  // namespace quelto
