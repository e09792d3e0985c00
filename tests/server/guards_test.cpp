#include "server/guards.h"

#include <gtest/gtest.h>

#include "server/route_table.h"

namespace quelto {
namespace {

std::optional<std::string> origin_verdict(std::optional<std::string> origin, std::string method = "GET",
                                          std::optional<std::string> token = std::nullopt) {
  Headers headers;
  if (origin) headers.add("Origin", *origin);
  if (token) headers.add("x-quelto-token", *token);
  auto rejection = guard_origin_and_token("abc123", method, headers);
  return rejection ? std::optional(rejection->body) : std::nullopt;
}

TEST(OriginAndTokenGuard, OriginRule) {
  struct Case {
    std::string origin;
    bool passes;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8858", true},      {"http://localhost:1", true},       {"https://[::1]:9", true},
      {"http://127.0.0.1", true},           {"app://localhost", true},          {"http://LOCALHOST:1", false},
      {"http://127.0.0.1.evil.com", false}, {"http://0177.0.0.1:80", false},    {"http://[::1", false},
      {"http://[0:0::1]:80", false},        {"null", false},                    {"http://example.com", false},
      {"http://localhost\x7F", false},      {"http://l\xC3\xB6" "calhost", false}, {"http://evil.com/127.0.0.1", false},
      // Exactly scheme://host[:port]: no user part, path, query or fragment, and a port that is one.
      {"http://localhost:1@evil.com", false}, {"http://127.0.0.1:8858@evil.com:80", false},
      {"http://a@localhost:1", false},      {"http://localhost:1/", false},     {"http://localhost:1/x", false},
      {"http://localhost:1?x", false},      {"http://localhost:1#x", false},    {"http://localhost:", false},
      {"http://localhost:65536", false},    {"http://localhost:080", false},    {"localhost:1", false},
      {"//localhost:1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(origin_verdict(c.origin), c.passes ? std::nullopt : std::optional<std::string>("forbidden origin"))
        << c.origin;
}

TEST(OriginAndTokenGuard, TokenRuleForChangingMethods) {
  EXPECT_EQ(origin_verdict(std::nullopt, "GET"), std::nullopt);
  EXPECT_EQ(origin_verdict(std::nullopt, "OPTIONS"), std::nullopt);
  EXPECT_EQ(origin_verdict(std::nullopt, "POST"), "invalid token");
  EXPECT_EQ(origin_verdict(std::nullopt, "POST", "abc123"), std::nullopt);
  EXPECT_EQ(origin_verdict(std::nullopt, "DELETE", "abc123"), std::nullopt);
  EXPECT_EQ(origin_verdict(std::nullopt, "PATCH", "ABC123"), "invalid token");
  EXPECT_EQ(origin_verdict("http://evil.com", "POST", "abc123"), "forbidden origin");
}

TEST(HostAllowList, OnlyTheThreeLoopbackNamesWithThisPort) {
  struct Case {
    std::optional<std::string_view> host;
    bool allowed;
  };
  const Case cases[] = {{"127.0.0.1:8858", true}, {"localhost:8858", true},   {"[::1]:8858", true},
                        {"127.0.0.1", false},     {"127.0.0.1:8859", false},  {"LOCALHOST:8858", false},
                        {"0177.0.0.1:8858", false}, {"evil.com:8858", false}, {"127.1:8858", false},
                        {"[::1]", false},         {"", false},                {std::nullopt, false}};
  for (const auto& c : cases) EXPECT_EQ(is_allowed_host(c.host, 8858), c.allowed) << c.host.value_or("<none>");
}

TEST(TabHeaderCheck, ExemptPathsAgreeWithTheRouteTable) {
  for (const auto& route : main_routes()) {
    if (route.tab_rule == TabRule::by_path) continue;
    EXPECT_EQ(is_tab_header_exempt(route.path), route.tab_rule == TabRule::none) << route.path;
  }
  EXPECT_TRUE(is_tab_header_exempt("/image.png"));
  EXPECT_TRUE(is_tab_header_exempt("/_tabsanything"));
  EXPECT_TRUE(is_tab_header_exempt("/_imgx"));
  EXPECT_FALSE(is_tab_header_exempt("/_unknown"));
  EXPECT_TRUE(is_tab_header_exempt("/_logo.png"));
}

}  // namespace
}  // namespace quelto
