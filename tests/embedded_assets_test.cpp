/*
 * Checks that the embedded asset table is filled and sorted by path, and that looking up each path
 * finds its entry.
 */
#include "embedded_assets.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(EmbeddedAssets, TableIsSortedAndFindable) {
  const auto assets = embedded_assets();
  ASSERT_FALSE(assets.empty());
  EXPECT_TRUE(std::is_sorted(assets.begin(), assets.end(),
                             [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.path < b.path; }));
  for (const auto& asset : assets) {
    const auto found = find_embedded_asset(asset.path);
    ASSERT_TRUE(found.has_value()) << asset.path;
    // Comparing pointers shows that the lookup returns the table's own bytes.
    EXPECT_EQ(found->data(), asset.data.data());
  }
  EXPECT_FALSE(find_embedded_asset("no/such/asset").has_value());
}
