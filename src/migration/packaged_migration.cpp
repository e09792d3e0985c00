#include "migration/packaged_migration.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "debug_log/debug_log.h"
#include "platform/environment.h"
#include "strings/utf8.h"

namespace quelto {
namespace fs = std::filesystem;
namespace {

// Engine and editor caches of the local data folder, in the order they are looked for.
constexpr std::array<std::string_view, 5> kLocalItems{"highlight", "katex", "editor", "cache", "mermaid.min.js"};

struct Candidate {
  fs::path local;    // <package>/LocalCache/Local/quelto
  fs::path roaming;  // <package>/LocalCache/Roaming/quelto
  std::optional<fs::file_time_type> config_time;
};

std::optional<fs::path> base_folder(const char* variable) {
  const auto value = platform::env_value(variable);
  if (!value || value->empty() || !is_valid_utf8(*value)) return std::nullopt;
  return fs::path(*value);
}

// The object's own type: a link is a link, never what it points at.
fs::file_type own_type(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

// Anything at all, a dangling link too.
bool exists_here(const fs::path& path) {
  const fs::file_type type = own_type(path);
  return type != fs::file_type::not_found && type != fs::file_type::none;
}

// The entries of a folder in listing order; nothing when it cannot be listed. An entry that cannot
// be read ends the listing there, keeping what came before.
std::optional<std::vector<fs::path>> list_folder(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<fs::path> entries;
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) entries.push_back(it->path());
  return entries;
}

bool looks_like_install(const Candidate& candidate) {
  return std::ranges::any_of(kLocalItems, [&](std::string_view item) { return exists_here(candidate.local / item); }) ||
         exists_here(candidate.roaming / "config.json");
}

std::vector<Candidate> find_candidates(const fs::path& local_base) {
  std::vector<Candidate> candidates;
  for (const fs::path& package : list_folder(local_base / "Packages").value_or(std::vector<fs::path>{})) {
    if (own_type(package) != fs::file_type::directory) continue;
    Candidate candidate{package / "LocalCache" / "Local" / "quelto", package / "LocalCache" / "Roaming" / "quelto", {}};
    if (!looks_like_install(candidate)) continue;
    candidate.config_time = config_mtime_in_dir(candidate.roaming);
    candidates.push_back(std::move(candidate));
  }
  // Newest configuration first; those without one after all others; ties keep their listing order.
  std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
    if (!a.config_time || !b.config_time) return a.config_time.has_value() && !b.config_time.has_value();
    return *a.config_time > *b.config_time;
  });
  return candidates;
}

void copy_logged(const fs::path& source, const fs::path& target) {
  if (copy_dir_recursive(source, target)) debug_log(fmt::format("[migrate] {} -> {}", source.string(), target.string()));
}

void migrate_candidate(const Candidate& candidate, const fs::path& roaming_target, const fs::path& local_target) {
  if (own_type(candidate.roaming) == fs::file_type::directory) {
    for (const fs::path& entry : list_folder(candidate.roaming).value_or(std::vector<fs::path>{})) {
      const fs::path target = roaming_target / entry.filename();
      if (!exists_here(target)) copy_logged(entry, target);
    }
  }
  for (const std::string_view item : kLocalItems) {
    const fs::path source = candidate.local / item;
    const fs::path target = local_target / item;
    const fs::file_type type = own_type(source);
    if (!exists_here(target) && (type == fs::file_type::regular || type == fs::file_type::directory)) {
      copy_logged(source, target);
    }
  }
}

}  // namespace

std::optional<fs::file_time_type> config_mtime_in_dir(const fs::path& folder) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(folder / "config.json", error);
  if (error) return std::nullopt;
  return time;
}

bool copy_dir_recursive(const fs::path& source, const fs::path& target) {
  std::error_code error;
  switch (own_type(source)) {
    case fs::file_type::regular:
      if (exists_here(target)) return false;
      fs::create_directories(target.parent_path(), error);
      // Without overwrite the target is opened exclusively, so a file that appeared meanwhile is kept.
      return fs::copy_file(source, target, fs::copy_options::none, error) && !error;
    case fs::file_type::directory: {
      // Merge only into a real folder: a link standing in the target is not followed.
      if (exists_here(target) && own_type(target) != fs::file_type::directory) return false;
      fs::create_directories(target, error);
      const auto entries = list_folder(source);
      if (!entries) return false;
      bool copied = false;
      for (const fs::path& entry : *entries) copied = copy_dir_recursive(entry, target / entry.filename()) || copied;
      return copied;
    }
    default:  // missing, a link or a special file
      return false;
  }
}

void migrate_packaged_data() {
  const auto local_base = base_folder("LOCALAPPDATA");
  if (!local_base) return;
  const fs::path roaming_base = base_folder("APPDATA").value_or(*local_base);
  for (const Candidate& candidate : find_candidates(*local_base)) {
    migrate_candidate(candidate, roaming_base / "quelto", *local_base / "quelto");
  }
}

}  // namespace quelto
