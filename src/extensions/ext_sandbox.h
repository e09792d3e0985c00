#pragma once
// The file scope of an extension: every path the extension API touches is turned into one canonical
// absolute path that must lie inside a folder the extension declared (or a folder setting widened).
// The error texts are shown to extension code as they stand.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "extensions/ext_manifest.h"

namespace quelto {

// The trimmed text with a leading "~" (alone, or before "/" or "\") replaced by the home folder
// (USERPROFILE when set and not empty); otherwise the trimmed text.
std::string expand_home(std::string_view text);

// The canonical form of the path, also when its tail does not exist yet: the nearest existing
// ancestor made canonical, with the missing names appended again. The path as given when no
// ancestor exists.
std::filesystem::path normalize_scope_path(const std::filesystem::path& path);

// The declared folders in manifest order, then the absolute values of "dir" settings that no folder
// before them holds; all canonical. The first is the base of relative paths.
std::vector<std::filesystem::path> ext_scope_dirs(const ExtManifest& ext, const nlohmann::json& settings);

// The canonical path (which may not exist yet) inside the extension's scope, or the reason why not.
// Writing needs a writable permission. Changes nothing on disk.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_ext_path(const ExtManifest& ext,
                                                                                 std::string_view path, bool for_write);

}  // namespace quelto
