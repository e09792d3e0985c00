#pragma once
// The files of ui/, compiled into the program at build time (see scripts/embed_assets.cpp).
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

struct EmbeddedAsset {
  std::string_view path;  // relative to ui/, with "/" separators
  std::string_view data;
};

// Sorted by path; generated at build time.
extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

std::span<const EmbeddedAsset> embedded_assets();
std::optional<std::string_view> find_embedded_asset(std::string_view path);
