#pragma once
// Installed extensions: a folder under the plugins folder named after the extension's id, holding
// its manifest plugin.json. Values derived from a manifest are computed on each request.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/ext_state.h"

namespace quelto {

struct ExtManifest {
  std::string id;
  std::filesystem::path dir;
  nlohmann::json manifest;  // the whole parsed object
};

// 1 to 64 bytes of ASCII letters, digits, "-" and "_".
bool is_valid_ext_id(std::string_view id);

[[nodiscard]] std::expected<ExtManifest, std::string> read_ext_manifest(const std::filesystem::path& dir);

// The readable, valid extensions of the plugins folder, ascending by id; bad ones are reported on
// standard error and skipped.
std::vector<ExtManifest> scan_installed_exts();

// The extension of that id in the plugins folder; nothing for an invalid id, a missing folder or a
// manifest that does not read.
std::optional<ExtManifest> installed_manifest(std::string_view id);

// The manifest's top-level text member of that key; empty when absent or not text.
std::string manifest_str_field(const ExtManifest& ext, std::string_view key);
std::string plugin_manifest_version(const ExtManifest& ext);
// "name" as text, or from a per-language object: the language code, else "en", else "zh-CN"; else the id.
std::string plugin_display_name(const ExtManifest& ext, std::string_view lang_code);
// A store text: itself, or from a per-language object as for the display name; else empty.
std::string localized_text(const nlohmann::json& value, std::string_view lang_code);
bool plugin_can_open(const ExtManifest& ext);

// The folders of permissions.fs.dirs (text items, in order) and whether permissions.fs.mode grants
// writing (a text other than "readonly").
struct FsPermission {
  std::vector<std::string> dirs;
  bool writable = false;
};
FsPermission plugin_fs_permission(const ExtManifest& ext);

// A copy of the manifest's settings object; empty when it has none.
nlohmann::json plugin_settings_schema(const ExtManifest& ext);
// False when "minHostVersion" names a version newer than the application's.
bool plugin_host_compatible(const ExtManifest& ext);
// The schema's defaults overlaid by the stored values of the same JSON type.
nlohmann::json effective_ext_settings(const ExtManifest& ext, const ExtEntry& entry);

}  // namespace quelto
