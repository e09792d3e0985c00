/*
 * Finds a compiled-in file by its path with a binary search, which needs the table sorted in the
 * same order as the comparison here.
 */
#include "embedded_assets.h"

#include <algorithm>

std::span<const EmbeddedAsset> embedded_assets() { return {kEmbeddedAssets, kEmbeddedAssetCount}; }

std::optional<std::string_view> find_embedded_asset(std::string_view path) {
  const auto assets = embedded_assets();
  const auto it = std::lower_bound(assets.begin(), assets.end(), path,
                                   [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  // For an absent path lower_bound gives the next greater entry or the end, so equality must be
  // checked.
  if (it == assets.end() || it->path != path) return std::nullopt;
  return it->data;
}
