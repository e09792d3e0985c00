/*
 * Installs an extension by writing its files to a staging folder beside the target and then
 * renaming, so a half-written bundle never stands under the extension's name. place_bundle renames
 * straight into place for a new extension; for an existing one swap_in exchanges the two folders,
 * or falls back to two renames. Cleanup failures are ignored because the later sweep recognises
 * leftovers by their prefix and age. Staging and trash names carry the process id and a counter,
 * which keeps concurrent work apart.
 */
#include "ext_store/bundle_placement.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <fmt/format.h>

#include "config/paths.h"
#include "extensions/ext_manifest.h"
#include "extensions/ext_state_file.h"
#include "platform/path_exchange.h"
#include "util/file_stamp.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> install_work_seq{0};

// The two kinds of work folder, named by these prefixes, then "<id>-<pid>-<n>"; the sweep knows
// them by the same prefixes.
constexpr std::string_view kStagingPrefix = ".staging-";
constexpr std::string_view kTrashPrefix = ".trash-";
constexpr std::uint64_t kLeftoverSeconds = 3600;

std::string install_work_dir_name(std::string_view prefix, std::string_view id, std::uint64_t n) {
  // For example, id "toc" in process 4120 with n = 0 gives ".staging-toc-4120-0".
  return fmt::format("{}{}-{}-{}", prefix, id, ::getpid(), n);
}

bool is_work_folder_name(std::string_view name) { return name.starts_with(kStagingPrefix) || name.starts_with(kTrashPrefix); }

// A path that does not exist is no error for remove_all, so callers need not check first.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::expected<std::uint64_t, std::string> write_staging(const fs::path& staging, const BundleFiles& files) {
  // A folder left by an earlier process with the same id and number would otherwise mix its files
  // into this bundle.
  remove_quietly(staging);
  std::uint64_t bytes = 0;
  for (const auto& [path, content] : files) {
    if (auto written = write_file_atomic(staging / path, content); !written) {
      remove_quietly(staging);
      return std::unexpected(fmt::format("write-failed: {}: {}", path, written.error()));
    }
    bytes += content.size();
  }
  return bytes;
}

// The old folder goes aside and the new one comes in; a failure on the way puts the old one back.
// For file systems that cannot exchange two names in one step.
std::expected<void, std::string> swap_by_renames(const fs::path& staging, const fs::path& target, const fs::path& trash) {
  std::error_code error;
  remove_quietly(trash);
  // The old folder must leave first, since a rename cannot replace a directory that has content.
  // Until the second rename the extension has no folder.
  fs::rename(target, trash, error);
  if (error) {
    remove_quietly(staging);
    return std::unexpected("write-failed: 移走旧版本失败: " + error.message());
  }
  fs::rename(staging, target, error);
  if (error) {
    remove_quietly(staging);
    // A second error code keeps the cause in `error` for the message below while the old folder is
    // put back.
    std::error_code ignored;
    fs::rename(trash, target, ignored);
    return std::unexpected("write-failed: " + error.message());
  }
  remove_quietly(trash);
  return {};
}

// The new folder and the old one trade names in one step, so the extension's folder is never
// missing; the old version then leaves under the trash name.
std::expected<void, std::string> swap_in(const fs::path& staging, const fs::path& target, const fs::path& trash) {
  auto exchanged = platform::exchange_paths(staging, target);
  // Only an unsupported exchange takes the fallback; another failure removes the staging folder
  // and is returned.
  if (!exchanged && exchanged.error().unsupported) return swap_by_renames(staging, target, trash);
  if (!exchanged) {
    remove_quietly(staging);
    return std::unexpected("write-failed: " + exchanged.error().text);
  }
  std::error_code error;
  remove_quietly(trash);
  // After the exchange the staging name holds the old version. If it cannot be renamed to trash it
  // is deleted under the staging name, and the install still counts as successful.
  fs::rename(staging, trash, error);
  remove_quietly(error ? staging : trash);
  return {};
}

}  // namespace

std::expected<PlacedBundle, std::string> place_bundle(std::string_view id, const BundleFiles& files) {
  // Drawn once, so the staging and trash folders of one install share their number.
  const std::uint64_t n = install_work_seq.fetch_add(1);
  const fs::path plugins = plugins_dir();
  std::error_code error;
  fs::create_directories(plugins, error);
  if (error) return std::unexpected("write-failed: " + error.message());

  PlacedBundle placed{.target = plugins / id, .files = files.size()};
  const fs::path staging = plugins / install_work_dir_name(kStagingPrefix, id, n);
  const fs::path trash = plugins / install_work_dir_name(kTrashPrefix, id, n);
  auto bytes = write_staging(staging, files);
  if (!bytes) return std::unexpected(bytes.error());
  placed.bytes = *bytes;

  // Must be read before the swap, as afterwards the target holds the new manifest.
  if (auto old = read_ext_manifest(placed.target)) placed.from_version = plugin_manifest_version(*old);
  placed.updated = fs::is_directory(placed.target, error);
  if (!placed.updated) {
    fs::rename(staging, placed.target, error);
    if (error) {
      remove_quietly(staging);
      return std::unexpected("write-failed: " + error.message());
    }
    return placed;
  }
  if (auto swapped = swap_in(staging, placed.target, trash); !swapped) return std::unexpected(swapped.error());
  return placed;
}

void sweep_install_leftovers(std::uint64_t now) {
  std::error_code error;
  fs::directory_iterator entries(plugins_dir(), error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!is_work_folder_name(name)) continue;
    const std::optional<FileStamp> stamp = file_stamp(entry.path());
    if (!stamp) continue;
    const std::uint64_t written = stamp->mtime_ms / 1000;
    // With now = 10000, a folder written at 6400 is exactly 3600 s old and stays; one written at
    // 6399 goes. A time in the future is kept too, which also avoids unsigned wrap-around in the
    // subtraction.
    if (written > now || now - written <= kLeftoverSeconds) continue;
    std::error_code removal;
    fs::remove_all(entry.path(), removal);
    if (!removal) std::fputs(fmt::format("[ext] 回收残留安装目录: {}\n", name).c_str(), stderr);
  }
}

}  // namespace quelto
