/*
 * Covers the steps that bring the server up: making the access token, reading a port from text,
 * searching for a free port and binding it. The port search takes its probe as a function, so the
 * tests decide which ports look free and can make the probe disagree with the real bind. The
 * server tests bind real ports, with a second server playing the other process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "server/access_token.h"
#include "runtime/runtime.h"
#include "server/port_choice.h"
#include "server/route_table.h"
#include "server/server_start.h"
#include "util/local_port.h"
#include "support/scoped_env.h"
#include "support/answering_router.h"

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
  // The set drops duplicates, so a size of 8 means that all eight tokens differ.
  EXPECT_EQ(seen.size(), 8u);
}

TEST(PortChoice, PortVariableForms) {
  struct Case {
    std::string_view variable;
    std::optional<std::uint16_t> expected;
  };
  // A leading plus and the whole range 0 to 65535 are accepted. 65536 is refused rather than
  // wrapped to 0, and blanks on either side, a lone sign and hex digits are refused too.
  const Case cases[] = {{"9000", 9000},         {"+9000", 9000},        {"0", 0},
                        {"65535", 65535},       {"65536", std::nullopt}, {"-1", std::nullopt},
                        {" 9000", std::nullopt}, {"9000 ", std::nullopt}, {"", std::nullopt},
                        {"+", std::nullopt},    {"0x10", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_port(c.variable), c.expected) << c.variable;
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
  // The comma operator counts the call and then returns false, so no port ever looks free.
  EXPECT_EQ(find_free_port([&](std::uint16_t) { return ++tried, false; }), std::nullopt);
  // 65535 - 8858 + 1 = 56678: the search runs through the top port and then gives up, without
  // wrapping round to lower ports.
  EXPECT_EQ(tried, 56678u);
}

// A listener of another process, bound on a port the system chose.
struct TakenPort {
  // Declared before server so that it is destroyed after it.
  Runtime runtime{1, 1};
  // Port 0 lets the system choose, which is why the real number is read back from the server
  // below.
  std::unique_ptr<HttpServer> server = HttpServer::start(runtime, ServerSetup{testing::answering_router(welcome_routes(), 204), "t", nullptr}, 0).value();
  std::uint16_t port = server->port();
};

TEST(ServerStart, APortTakenBetweenProbeAndBindMovesTheSearchOn) {
  const TakenPort other;
  Runtime runtime(1, 1);
  const ServerSetup setup{testing::answering_router(welcome_routes(), 204), "t", nullptr};
  // The probe ran before the other process bound its port: it still calls it free.
  const auto free_from_taken = [&](std::uint16_t port) {
    // Ports below the taken one are called busy, so the first bind attempted is on other.port.
    // That bind fails, and the real probe answers for the ports above it.
    return port == other.port || (port > other.port && is_local_port_free(port));
  };
  auto server = start_server_on_free_port(runtime, setup, std::nullopt, free_from_taken);
  ASSERT_TRUE(server) << server.error();
  EXPECT_GT((*server)->port(), other.port);
}

TEST(ServerStart, AFixedPortIsTheOnlyOneTried) {
  const TakenPort other;
  Runtime runtime(1, 1);
  const ServerSetup setup{testing::answering_router(welcome_routes(), 204), "t", nullptr};
  // The probe agrees to every port, so the failure can only come from the bind, and no other port
  // is tried after it.
  EXPECT_FALSE(start_server_on_free_port(runtime, setup, other.port, [](std::uint16_t) { return true; }));
  // With no fixed port passed, PORT decides. The value +0 reads as 0, so the system picks, and the
  // server must report the port it really got.
  testing::ScopedEnv env{{"PORT", "+0"}};
  auto chosen = start_server_on_free_port(runtime, setup);
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_NE((*chosen)->port(), 0);
}

}  // namespace
}  // namespace quelto
