#pragma once
// The file operations of the extension API, each on a path already resolved inside the extension's
// scope: resolve, read, write, append, ensure, exists and list_dir.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/app_state.h"
#include "extensions/ext_manifest.h"
#include "server/bodies/ext_bodies.h"

namespace quelto {

inline constexpr std::uintmax_t kExtReadLimit = 16 * 1024 * 1024;
inline constexpr std::size_t kExtWriteLimit = 2 * 1024 * 1024;

// Whether the operation is one of the file operations.
bool is_ext_file_op(std::string_view op);

// Runs the file operation of body.op; the reply object. Blocks on the file system.
nlohmann::json run_ext_file_op(AppState& state, const ExtManifest& ext, const ExtApiBody& body);

// True when a tab shows the file (compared canonically, component by component) and is editing it.
bool is_target_being_edited(const AppState& state, const std::filesystem::path& path);

}  // namespace quelto
