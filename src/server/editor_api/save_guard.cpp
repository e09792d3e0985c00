#include "server/editor_api/save_guard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <mutex>
#include <tuple>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "config/paths.h"
#include "strings/utf8.h"
#include "util/atomic_write.h"
#include "util/file_read.h"
#include "util/local_time.h"
#include "util/new_file.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kLastNumberedName = 999;

// One snapshot at a time in the process: two saves of a document never interleave listing, naming
// and pruning.
std::mutex save_guard_mutex;

struct Snapshot {
  fs::path path;
  fs::file_time_type time;
  std::string stamp;  // the name's time stamp
  unsigned number = 0;  // the number after it on a clash, 0 without one
};

// File times are coarse (a few milliseconds): snapshots taken in quick succession share one, and
// their names tell their order instead.
Snapshot snapshot_entry(const fs::path& path, fs::file_time_type time) {
  Snapshot snapshot{.path = path, .time = time, .stamp = path.stem().string()};
  if (const auto cut = snapshot.stamp.rfind('_'); cut != std::string::npos && cut > snapshot.stamp.find('_')) {
    const std::string_view digits = std::string_view(snapshot.stamp).substr(cut + 1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos && digits.size() < 4) {
      snapshot.number = static_cast<unsigned>(std::stoul(std::string(digits)));
      snapshot.stamp.resize(cut);
    }
  }
  return snapshot;
}

bool older(const Snapshot& a, const Snapshot& b) {
  return std::tie(a.time, a.stamp, a.number) < std::tie(b.time, b.stamp, b.number);
}

// The folder's snapshots (files ending ".md"), oldest first.
std::expected<std::vector<Snapshot>, std::string> list_snapshots(const fs::path& folder) {
  std::vector<Snapshot> snapshots;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() != ".md") continue;
    const auto time = entry->last_write_time(error);
    if (error) break;
    snapshots.push_back(snapshot_entry(entry->path(), time));
  }
  if (error) return std::unexpected(error.message());
  std::ranges::sort(snapshots, older);
  return snapshots;
}

bool newest_holds(const std::vector<Snapshot>& snapshots, std::string_view bytes) {
  if (snapshots.empty()) return false;
  std::error_code error;
  if (fs::file_size(snapshots.back().path, error) != bytes.size()) return false;  // no need to read it
  const auto newest = read_whole_file(snapshots.back().path);  // unreadable: copy again
  return newest && *newest == bytes;
}

std::expected<void, std::string> take_snapshot(const fs::path& document, const FileBytes& bytes) {
  if (!bytes && bytes.error() == std::errc::no_such_file_or_directory) return {};  // a new file: nothing to keep
  if (!bytes) return std::unexpected(bytes.error().message());

  const fs::path folder = snapshot_root() / snapshot_key(document);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(error.message());
  remove_stale_temp_files(folder);  // copies a killed process never finished
  auto snapshots = list_snapshots(folder);
  if (!snapshots) return std::unexpected(std::move(snapshots.error()));
  if (newest_holds(*snapshots, *bytes)) return {};

  const LocalMoment now = local_now();
  const std::string stamp = fmt::format("{:%Y%m%d_%H%M%S}{:03}", now.time, now.millis);
  const auto name = [&stamp](unsigned n) { return n == 0 ? stamp + ".md" : fmt::format("{}_{}.md", stamp, n); };
  // Written under a temporary name first: a copy cut short never counts as a snapshot.
  auto written = write_new_file(folder, *bytes, name, kLastNumberedName);
  if (!written) return std::unexpected(std::move(written.error()));

  snapshots->push_back({.path = *written});  // the newest, whatever its time
  const std::size_t surplus = snapshots->size() > kSnapshotsKept ? snapshots->size() - kSnapshotsKept : 0;
  for (std::size_t at = 0; at < surplus; ++at) fs::remove((*snapshots)[at].path, error);  // errors ignored
  return {};
}

}  // namespace

fs::path snapshot_root() {
  const fs::path config_folder = config_file_path().parent_path();
  return config_folder.empty() ? fs::path("snapshots") : config_folder / "snapshots";
}

std::string snapshot_key(const fs::path& document) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char byte : path_text(document)) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3;
  }
  return fmt::format("{:016x}", hash);
}

void saveguard_snapshot(const fs::path& document, const FileBytes& bytes) {
  std::lock_guard lock(save_guard_mutex);
  if (auto taken = take_snapshot(document, bytes); !taken) {
    std::fputs(fmt::format("[saveguard] 快照失败（放行保存）: {}\n", taken.error()).c_str(), stderr);
  }
}

}  // namespace quelto
