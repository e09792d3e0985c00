/*
 * Loads hive files into trees and saves them again. Reading takes no lock and turns a failure into
 * an empty tree, while change_hive holds the lock from load to save and returns failures as
 * errors. Both rely on load, which tells apart a usable or absent file, one that is not a hive,
 * and one that cannot be read.
 */
#include "platform/registry_store.h"

#include "platform/environment.h"
#include "platform/file_lock.h"
#include "util/atomic_write.h"
#include "util/file_read.h"

namespace quelto::platform {
namespace {

constexpr std::uint32_t kRegCorruptHive = 1009;

std::filesystem::path hive_path(Hive hive) {
  return platform_folder() / (hive == Hive::current_user ? "HKCU.json" : "HKLM.json");
}

RegistryError hive_error(const std::string& detail) {
  return {kRegCorruptHive, "The configuration registry database is corrupt. " + detail};
}

// `content` is filled only together with `unparsable`, when `root` is empty, so that the old text
// can still be copied aside.
struct LoadedHive {
  RegistryKeyNode root;
  bool unparsable = false;
  std::string content;
};

RegistryResult<LoadedHive> load(Hive hive) {
  const auto text = read_whole_file(hive_path(hive));
  if (!text) {
    if (text.error() == std::errc::no_such_file_or_directory) return LoadedHive{};
    return std::unexpected(hive_error(hive_path(hive).string() + ": " + text.error().message()));
  }
  // With exceptions off, bad syntax gives a discarded value, which is not an object, so
  // hive_from_json refuses it just like JSON of the wrong shape.
  auto root = hive_from_json(nlohmann::json::parse(*text, nullptr, false));
  if (!root) return LoadedHive{.unparsable = true, .content = *text};
  return LoadedHive{.root = std::move(*root)};
}

}  // namespace

std::filesystem::path platform_folder() {
  // A variable set to empty text counts as unset, here and for the fallback below.
  if (auto chosen = env_value("QUELTO_PLATFORM_DIR"); chosen && !chosen->empty()) return *chosen;
  const auto local = env_value("LOCALAPPDATA");
  return std::filesystem::path(local && !local->empty() ? *local : ".") / "quelto-platform";
}

RegistryKeyNode read_hive(Hive hive) {
  auto loaded = load(hive);
  return loaded ? std::move(loaded->root) : RegistryKeyNode{};
}

RegistryResult<void> change_hive(Hive hive, const std::function<RegistryResult<void>(RegistryKeyNode&)>& change) {
  const std::filesystem::path path = hive_path(hive);
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  // The lock has its own file because the save renames a new file over the hive, and a lock on the
  // replaced file would not hold back those who open the new one.
  auto lock = LockFile::open(path.string() + ".lock");
  if (!lock || !lock->lock_exclusive()) return std::unexpected(hive_error("cannot lock " + path.string()));
  auto loaded = load(hive);
  if (!loaded) return std::unexpected(loaded.error());
  if (auto changed = change(loaded->root); !changed) return changed;
  if (loaded->unparsable) {
    // Must come before the write: if the copy fails, the unparsable file is still in place.
    if (auto kept = keep_corrupt_copy(path, loaded->content); !kept) return std::unexpected(hive_error(kept.error()));
  }
  static TempFileCounter counter;
  // Invalid UTF-8 in a name or text is replaced, where the default handler would throw.
  const std::string text = hive_to_json(loaded->root).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (auto written = write_file_atomically(path, text + "\n", counter, 0600); !written) {
    return std::unexpected(hive_error(written.error()));
  }
  return {};
}

}  // namespace quelto::platform
