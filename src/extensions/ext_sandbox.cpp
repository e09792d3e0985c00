/*
 * Turns the path text an extension passes in into a canonical path and accepts it only inside the
 * folders that its manifest and its "dir" settings name. resolve_ext_path checks the permission
 * first, builds an absolute candidate, makes it canonical and compares it with the folders from
 * ext_scope_dirs. Paths and folders are both resolved through their nearest existing ancestor, so
 * that links in the existing part are followed before path_is_within compares them. State and
 * settings are loaded again on each call, so a changed setting applies to the next path.
 */
#include "extensions/ext_sandbox.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "extensions/ext_state_file.h"
#include "strings/unicode_space.h"
#include "util/path_kind.h"
#include "util/path_within.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> home_dir() {
  const char* home = std::getenv("USERPROFILE");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return fs::path(home);
}

std::expected<fs::path, std::error_code> canonical_form(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return std::unexpected(error);
  return canonical;
}

// The nearest existing ancestor of `path` (itself excluded) and the names below it, top down; the
// topmost ancestor when none exists.
struct AncestorSplit {
  fs::path ancestor;
  fs::path rest;
};

// The walk starts at the path itself, so a path that exists comes back whole with an empty rest.
// With only C:\a on disk, C:\a\b\c gives the ancestor C:\a and the rest b\c.
AncestorSplit nearest_existing_ancestor(const fs::path& path) {
  AncestorSplit split{path, {}};
  std::vector<fs::path> names;
  // A root is its own parent and a single relative name has none; both end the loop, so the
  // ancestor returned may still not exist and callers have to handle that.
  while (!path_exists(split.ancestor) && split.ancestor.has_parent_path() && split.ancestor.parent_path() != split.ancestor) {
    names.push_back(split.ancestor.filename());
    split.ancestor = split.ancestor.parent_path();
  }
  // The names were gathered from the bottom up, so they are joined in reverse.
  for (auto name = names.rbegin(); name != names.rend(); ++name) split.rest /= *name;
  return split;
}

// Compares whole path segments: "a..b" passes, "a/../b" does not.
bool has_dot_dot(const fs::path& path) {
  return std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; });
}

std::unexpected<std::string> denied(std::string_view why) { return std::unexpected(fmt::format("permission-denied: {}", why)); }
std::unexpected<std::string> bad_path(std::string_view why) { return std::unexpected(fmt::format("bad-path: {}", why)); }

// The path for a target that does not exist yet: its nearest existing ancestor made canonical, then
// the rest of the way as written.
std::expected<fs::path, std::string> missing_target_path(const fs::path& candidate) {
  const fs::path name = candidate.filename();
  // A trailing separator, as in "notes/", leaves the file name empty.
  if (name.empty()) return bad_path("缺少文件名");
  if (name == "." || name == "..") return bad_path("非法文件名");
  if (!candidate.has_parent_path()) return bad_path("缺少父目录");
  const AncestorSplit split = nearest_existing_ancestor(candidate.parent_path());
  auto ancestor = canonical_form(split.ancestor);
  if (!ancestor) return bad_path(ancestor.error().message());
  fs::path result = *ancestor;
  // Appending an empty path would add a trailing separator.
  if (!split.rest.empty()) result /= split.rest;
  return result / name;
}

}  // namespace

std::string expand_home(std::string_view text) {
  text = trim_unicode(text);
  const std::optional<fs::path> home = home_dir();
  if (!home || text.empty() || text[0] != '~') return std::string(text);
  if (text.size() == 1) return home->string();
  // With its separator kept, the remainder would be rooted and operator/ would drop the home
  // folder's directories.
  if (text[1] == '/' || text[1] == '\\') return (*home / text.substr(2)).string();
  return std::string(text);
}

fs::path normalize_scope_path(const fs::path& path) {
  if (auto canonical = canonical_form(path)) return *canonical;
  const AncestorSplit split = nearest_existing_ancestor(path);
  // On a missing drive even the root does not exist, and the path goes back unresolved.
  if (!path_exists(split.ancestor)) return path;
  auto ancestor = canonical_form(split.ancestor);
  if (!ancestor) return path;
  return split.rest.empty() ? *ancestor : *ancestor / split.rest;
}

std::vector<fs::path> ext_scope_dirs(const ExtManifest& ext, const nlohmann::json& settings) {
  std::vector<fs::path> scope;
  for (const std::string& dir : plugin_fs_permission(ext).dirs) {
    const std::string expanded = expand_home(dir);
    // An empty entry would grant the process's working folder; it grants nothing.
    if (expanded.empty()) continue;
    std::error_code error;
    const fs::path absolute = fs::absolute(expanded, error);
    if (!error) scope.push_back(normalize_scope_path(absolute));
  }
  const nlohmann::json schema = plugin_settings_schema(ext);
  for (const auto& [key, spec] : schema.items()) {
    // The null default lets a spec without a "type" simply compare unequal to "dir".
    if (!spec.is_object() || spec.value("type", nlohmann::json()) != "dir") continue;
    const auto value = settings.find(key);
    if (value == settings.end() || !value->is_string()) continue;
    const fs::path expanded = expand_home(value->get<std::string>());
    if (!expanded.is_absolute()) continue;
    fs::path folder = normalize_scope_path(expanded);
    // A setting of C:\docs\diary adds nothing when C:\docs is already held; C:\docs after
    // C:\docs\diary is added and widens the scope.
    const bool covered = std::ranges::any_of(scope, [&](const fs::path& held) { return path_is_within(held, folder); });
    if (!covered) scope.push_back(std::move(folder));
  }
  return scope;
}

std::expected<fs::path, std::string> resolve_ext_path(const ExtManifest& ext, std::string_view path, bool for_write) {
  const nlohmann::json settings = effective_ext_settings(ext, ext_entry_or_default(load_ext_state(), ext.id));
  const FsPermission permission = plugin_fs_permission(ext);
  // A "dir" setting alone opens nothing: without a declared folder the call ends here, before the
  // settings are looked at.
  if (permission.dirs.empty()) return denied("插件未声明 fs 目录");
  if (for_write && !permission.writable) return denied("插件 fs 权限为只读");
  // The system would read such a path only up to its NUL: another file than the one named.
  if (path.find('\0') != std::string_view::npos) return bad_path("路径含 NUL 字符");
  const fs::path expanded = expand_home(path);
  if (expanded.empty()) return bad_path("空路径");

  fs::path candidate = expanded;
  if (!expanded.is_absolute()) {
    const std::vector<fs::path> scope = ext_scope_dirs(ext, settings);
    if (scope.empty()) return denied("白名单目录不可用");
    // The base is the first folder that made it into the scope, so a declared entry that was
    // skipped passes this role on to the next one.
    candidate = scope.front() / expanded;
  }

  fs::path result;
  if (path_exists(candidate)) {
    auto canonical = canonical_form(candidate);
    if (!canonical) return bad_path(canonical.error().message());
    result = std::move(*canonical);
  } else {
    auto missing = missing_target_path(candidate);
    if (!missing) return std::unexpected(missing.error());
    result = std::move(*missing);
  }
  // The names below the existing ancestor are kept as written, so a ".." among them could climb
  // out of the folder that the comparison below approves.
  if (has_dot_dot(result)) return bad_path("含 .. 段");

  const std::vector<fs::path> scope = ext_scope_dirs(ext, settings);
  if (std::ranges::any_of(scope, [&](const fs::path& folder) { return path_is_within(folder, result); })) return result;
  return denied("路径不在插件声明的目录内");
}

}  // namespace quelto
