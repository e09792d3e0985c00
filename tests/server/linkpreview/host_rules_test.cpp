#include "server/linkpreview/host_rules.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(HostRules, HostsAreReadAsTheUrlStandardReadsThem) {
  struct Case {
    const char* host;
    const char* address;  // nullptr: not an address
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},  {"127.1", "127.0.0.1"},       {"0x7f.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"}, {"0177.0.0.1", "127.0.0.1"},  {"0x7F.0.0.0x1", "127.0.0.1"},
      {"10.0.1", "10.0.0.1"},      {"0", "0.0.0.0"},             {"1.2.3.4.", "1.2.3.4"},
      {"::1", "::1"},              {"::ffff:7f00:1", "::ffff:127.0.0.1"},
      {"256.0.0.1", nullptr},      {"1.2.3.4.5", nullptr},       {"08.1.1.1", nullptr},
      {"example.com", nullptr},    {"4294967296", nullptr},      {"1.16777216", nullptr},
  };
  for (const Case& c : cases) {
    auto address = parse_ip_host(c.host);
    if (c.address == nullptr) {
      EXPECT_FALSE(address) << c.host;
    } else {
      ASSERT_TRUE(address) << c.host;
      EXPECT_EQ(address->text(), c.address) << c.host;
    }
  }
  EXPECT_EQ(normalize_preview_host("[::1]"), "::1");
  EXPECT_EQ(normalize_preview_host("LocalHost.."), "localhost");
}

TEST(HostRules, OnlyPublicAddressesPass) {
  for (const char* open : {"172.32.0.1", "8.8.8.8", "93.184.216.34", "100.128.0.1", "172.15.255.255",
                           "2606:4700::1111", "::ffff:8.8.8.8", "64:ff9b::808:808"}) {
    EXPECT_FALSE(is_blocked_address(*parse_ip_host(open))) << open;
  }
  for (const char* closed : {"172.31.0.1", "100.64.0.1", "100.127.255.255", "198.18.0.1", "192.0.0.8", "240.0.0.1",
                             "::", "::ffff:192.168.1.1", "2002:7f00:1::", "fec0::1", "fe80::1%25eth0"}) {
    auto address = parse_ip_host(closed);
    ASSERT_TRUE(address) << closed;
    EXPECT_TRUE(is_blocked_address(*address)) << closed;
  }
  EXPECT_TRUE(is_blocked_host_name("a.b.internal"));
  EXPECT_FALSE(is_blocked_host_name("internal.example"));
}

}  // namespace
}  // namespace quelto
