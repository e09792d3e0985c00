#pragma once
// A store bundle: one JSON document holding every file of one version of an extension, as text or
// Base64. Reading it checks everything before a byte is written.
#include <cstddef>
#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace quelto {

inline constexpr std::size_t kMaxBundleBytes = 5 * 1024 * 1024;  // the download and all files together
inline constexpr std::size_t kMaxBundleFileBytes = 2 * 1024 * 1024;

// Bundle path to content, in byte order of the paths.
using BundleFiles = std::map<std::string, std::string, std::less<>>;

// The files of a bundle that must be version `version` of extension `id`, with its plugin.json
// naming the same; else the refusal ("bad-json: ", "bad-schema: v=", "mismatch: bundle=", "bad-path: ",
// "bad-file: ", "bad-base64: ", "too-large", "missing-manifest", "bad-manifest: ",
// "manifest-id-mismatch", "manifest-version-mismatch").
[[nodiscard]] std::expected<BundleFiles, std::string> read_store_bundle(std::string_view body, std::string_view id,
                                                                      std::string_view version);

}  // namespace quelto
