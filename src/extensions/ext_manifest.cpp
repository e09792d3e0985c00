/*
 * Reads plugin.json from extension folders and derives values from the parsed result. Both the
 * folder scan and the lookup by id go through read_ext_manifest, which accepts a manifest only if
 * its id is valid and equals the folder name. The remaining functions work on an ExtManifest
 * without reading the disk again, and answer a missing or wrongly typed member with a fallback
 * instead of an error.
 */
#include "extensions/ext_manifest.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <system_error>

#include "config/paths.h"
#include "json/json.h"
#include "json/json_members.h"
#include "strings/ascii.h"
#include "strings/utf8.h"
#include "text/read_text.h"
#include "update/app_version.h"
#include "update/versions.h"

namespace quelto {

namespace {

// Null when either level is missing; otherwise the pointer leads into the given object and lives
// only as long as it does.
const nlohmann::json* member_path(const nlohmann::json& object, std::string_view outer, std::string_view inner) {
  const nlohmann::json* parent = json_member(object, outer);
  return parent == nullptr ? nullptr : json_member(*parent, inner);
}

// The JSON kind a stored setting must share with its default: every number is one kind.
int json_kind(const nlohmann::json& value) { return value.is_number() ? -1 : static_cast<int>(value.type()); }

}  // namespace

// The character set has no dot or path separator, so a valid id is always a single folder name;
// installed_manifest relies on this when it appends the id to the plugins folder.
bool is_valid_ext_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '-' || c == '_';
  });
}

std::expected<ExtManifest, std::string> read_ext_manifest(const std::filesystem::path& dir) {
  auto bytes = read_file_bytes(dir / "plugin.json");
  if (!bytes) return std::unexpected(fmt::format("读取 plugin.json 失败: {}", bytes.error()));
  auto parsed = json::parse_value(*bytes);
  if (!parsed) return std::unexpected(fmt::format("plugin.json 不是合法 JSON: {}", parsed.error().text()));
  const nlohmann::json* id_value = json_member(*parsed, "id");
  // A missing or non-text id becomes empty and is refused by the check below.
  std::string id = id_value != nullptr && id_value->is_string() ? id_value->get<std::string>() : "";
  if (!is_valid_ext_id(id)) return std::unexpected(fmt::format("非法插件 id: {}", id));
  // The comparison is exact, including case. A path with a trailing separator has an empty
  // filename and would be refused here, so dir must be given without one.
  const std::string folder = utf8_lossy(dir.filename().string());
  if (folder != id) return std::unexpected(fmt::format("manifest id({}) 与目录名({}) 不一致", id, folder));
  return ExtManifest{std::move(id), dir, std::move(*parsed)};
}

std::vector<ExtManifest> scan_installed_exts() {
  std::vector<ExtManifest> found;
  std::error_code error;
  // With the error code, a plugins folder that cannot be opened gives an empty range, and so an
  // empty result instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(plugins_dir(), error)) {
    const std::filesystem::path& dir = entry.path();
    // Dot-named entries, and below them those without a plugin.json, are passed over without a
    // message; only a manifest that fails to read is reported.
    if (dir.filename().string().starts_with('.')) continue;
    if (!std::filesystem::is_regular_file(dir / "plugin.json", error)) continue;
    auto manifest = read_ext_manifest(dir);
    if (!manifest) {
      std::fputs(fmt::format("[ext] 跳过 {}: {}\n", dir.string(), manifest.error()).c_str(), stderr);
      continue;
    }
    found.push_back(std::move(*manifest));
  }
  // Directory iteration has no defined order, so the order by id is made here.
  std::ranges::sort(found, {}, &ExtManifest::id);
  return found;
}

std::optional<ExtManifest> installed_manifest(std::string_view id) {
  if (!is_valid_ext_id(id)) return std::nullopt;
  auto manifest = read_ext_manifest(plugins_dir() / id);
  if (!manifest) return std::nullopt;
  return std::move(*manifest);
}

std::string manifest_str_field(const ExtManifest& ext, std::string_view key) {
  const nlohmann::json* value = json_member(ext.manifest, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : "";
}

std::string plugin_manifest_version(const ExtManifest& ext) { return manifest_str_field(ext, "version"); }

std::string plugin_display_name(const ExtManifest& ext, std::string_view lang_code) {
  const nlohmann::json* name = json_member(ext.manifest, "name");
  if (name == nullptr) return ext.id;
  if (name->is_string()) return name->get<std::string>();
  for (std::string_view code : {lang_code, std::string_view("en"), std::string_view("zh-CN")}) {
    // The first code that is present decides, even if its value is not text. For the language "fr"
    // and a name of {"en": 5, "zh-CN": "x"}, the search stops at "en" and gives the id.
    if (const nlohmann::json* text = json_member(*name, code)) return text->is_string() ? text->get<std::string>() : ext.id;
  }
  return ext.id;
}

std::string localized_text(const nlohmann::json& value, std::string_view lang_code) {
  if (value.is_string()) return value.get<std::string>();
  for (std::string_view code : {lang_code, std::string_view("en"), std::string_view("zh-CN")}) {
    // As in plugin_display_name, a present value that is not text ends the search, here with an
    // empty result.
    if (const nlohmann::json* text = json_member(value, code)) return text->is_string() ? text->get<std::string>() : "";
  }
  return "";
}

bool plugin_can_open(const ExtManifest& ext) {
  const nlohmann::json* open = member_path(ext.manifest, "permissions", "open");
  // Only the JSON value true grants this; the number 1 or the text "true" does not.
  return open != nullptr && open->is_boolean() && open->get<bool>();
}

FsPermission plugin_fs_permission(const ExtManifest& ext) {
  FsPermission permission;
  const nlohmann::json* fs = member_path(ext.manifest, "permissions", "fs");
  if (fs == nullptr) return permission;
  if (const nlohmann::json* dirs = json_member(*fs, "dirs"); dirs != nullptr && dirs->is_array()) {
    for (const nlohmann::json& dir : *dirs) {
      if (dir.is_string()) permission.dirs.push_back(dir.get<std::string>());
    }
  }
  const nlohmann::json* mode = json_member(*fs, "mode");
  // A missing mode, or one that is not text, leaves the folders read-only.
  permission.writable = mode != nullptr && mode->is_string() && mode->get<std::string>() != "readonly";
  return permission;
}

nlohmann::json plugin_settings_schema(const ExtManifest& ext) {
  const nlohmann::json* schema = json_member(ext.manifest, "settings");
  return schema != nullptr && schema->is_object() ? *schema : nlohmann::json::object();
}

bool plugin_host_compatible(const ExtManifest& ext) {
  const std::string min_host = manifest_str_field(ext, "minHostVersion");
  // The second argument is the one tested for being newer: with the application at 1.4.0, a
  // minimum of 1.5.0 gives true and so incompatible, while 1.4.0 itself is accepted.
  return min_host.empty() || !is_newer_version(kAppVersion, min_host);
}

nlohmann::json effective_ext_settings(const ExtManifest& ext, const ExtEntry& entry) {
  nlohmann::json settings = nlohmann::json::object();
  // The loop's items() only refers to this object, so the copy is kept in a variable that outlives
  // the loop.
  const nlohmann::json schema = plugin_settings_schema(ext);
  for (const auto& [key, spec] : schema.items()) {
    const nlohmann::json* fallback = json_member(spec, "default");
    nlohmann::json value = fallback != nullptr ? *fallback : nlohmann::json();
    // A stored value of another kind than the default is ignored. With a default of 5, a stored
    // 7.5 is used but a stored "7" leaves 5. A setting without a default stays null, whatever
    // other kind is stored, and stored keys outside the schema do not appear in the result.
    if (const auto stored = entry.settings.find(key); stored != entry.settings.end() && json_kind(stored->second) == json_kind(value)) {
      value = stored->second;
    }
    settings[key] = std::move(value);
  }
  return settings;
}

}  // namespace quelto
