/*
 * Checks the order of extension versions and the rule for paths inside a bundle. One table runs
 * through both compare_versions and version_newer, so they cannot disagree unnoticed;
 * newest_version_first is then tried as a sort comparator.
 */
#include "extensions/ext_versions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quelto {
namespace {

TEST(ExtVersions, CompareOrdersNumbersThenSuffixes) {
  // Missing and non-numeric pieces count as 0, which makes 1.2 equal to 1.2.0 and 1.x equal to
  // 1.0.
  const struct {
    const char* a;
    const char* b;
    std::strong_ordering order;
  } cases[] = {
      {"1.10", "1.9", std::strong_ordering::greater},
      {"1.2", "1.2.0", std::strong_ordering::equal},
      {"2.0.0-rc1", "2.0.0", std::strong_ordering::less},
      {"2.0.0+build", "2.0.0", std::strong_ordering::less},
      {"1.x", "1.0", std::strong_ordering::equal},
      {" 1.0 ", "1.0", std::strong_ordering::equal},
      {"1.0.0-beta", "1.0.0-alpha", std::strong_ordering::greater},
      {"1.0.0-rc.2", "1.0.0+rc", std::strong_ordering::greater},  // "+" starts a suffix like "-"
      {"18446744073709551615", "18446744073709551614", std::strong_ordering::greater},
      {"99999999999999999999", "0", std::strong_ordering::equal},  // out of range counts 0
      {"", "0.0", std::strong_ordering::equal},
      {"1. 2", "1.2", std::strong_ordering::equal},  // pieces are trimmed
      {"1.3.1", "1.4.0", std::strong_ordering::less},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(version_newer(c.a, c.b), c.order == std::strong_ordering::greater) << c.a << " vs " << c.b;
  }
}

TEST(ExtVersions, NewestFirstKeepsEqualVersionsInTheirOrder) {
  std::vector<std::string> versions = {"1.0", "2.0.0-rc1", "1.0.0", "2.0.0", "1.10"};
  // 1.0 and 1.0.0 are equal, so the comparator must return false both ways; the stable sort then
  // keeps their input order.
  std::ranges::stable_sort(versions, newest_version_first);
  EXPECT_EQ(versions, (std::vector<std::string>{"2.0.0", "2.0.0-rc1", "1.10", "1.0", "1.0.0"}));
}

TEST(ExtVersions, BundlePaths) {
  // 64 bytes is the longest segment accepted. The longest path accepted here has 63 + 1 + 64 = 128
  // bytes, and the refused list ends with one of 129.
  const std::string segment64(64, 'a');
  for (const std::string& path : std::vector<std::string>{"plugin.json", "a/b-c_d.e/f", segment64, std::string(63, 'x') + "/" + segment64}) {
    EXPECT_TRUE(is_valid_bundle_path(path)) << path;
  }
  // The explicit length 3 keeps the NUL inside the string; without it the literal would end there
  // as a plain "a".
  for (const std::string& path : std::vector<std::string>{"", "/a", "a/", "a//b", "./a", "a/../b", "..", "a\\b", std::string("a\0b", 3), "a b",
                                  "é", segment64 + "a", std::string(64, 'a') + "/" + std::string(64, 'b')}) {
    EXPECT_FALSE(is_valid_bundle_path(path)) << path;
  }
}

}  // namespace
}  // namespace quelto
