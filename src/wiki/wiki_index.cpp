/*
 * Keeps an index of Markdown pages per vault for the life of the process. A request locks the
 * cache, finds or creates the vault's entry, rescans the folder tree and reuses each page whose
 * file stamp is unchanged, parsing the rest anew. The caller receives a copy, so it can work on
 * without the lock. One mutex covers all vaults, so requests for different vaults also wait for
 * each other.
 */
#include "wiki/wiki_index.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "links/wiki_targets.h"
#include "strings/ascii.h"
#include "util/file_stamp.h"

namespace quelto {
namespace {

// One vault's cached state; root keeps the spelling of the first request, although other spellings
// with the same page key share the entry.
struct VaultEntry {
  std::filesystem::path root;
  std::unordered_map<std::string, WikiPage> pages;  // by page key
  std::uint64_t revision = 1;
};

struct WikiCache {
  std::mutex mutex;  // held for a whole refresh, scans and reads included
  std::map<std::string, VaultEntry> vaults;
};

WikiCache& wiki_cache() {
  static WikiCache cache;
  return cache;
}

bool is_markdown_file_name(const std::filesystem::path& name) {
  const std::string extension = name.extension().string();
  // The emptiness test must come first, since substr(1) throws on an empty string. The dot is cut
  // off and case ignored, so ".MD" is tested as "md".
  return !extension.empty() && is_markdown_extension(ascii_lower(std::string_view(extension).substr(1)));
}

// Re-reads only files whose time or size changed; true when anything was added, changed or removed.
bool refresh(VaultEntry& entry) {
  std::unordered_map<std::string, WikiPage> fresh;
  bool changed = false;
  for (const std::filesystem::path& file : scan_vault(entry.root)) {
    const std::optional<FileStamp> stamp = file_stamp(file);
    // A file that vanished or cannot be read for its stamp is skipped; if it was cached, it stays
    // behind in the old map and counts as removed.
    if (!stamp) continue;
    std::string key = page_key(file);
    // Names that differ only in case share a key: the first one scanned stands for them, so an
    // unchanged folder is never counted as changed.
    if (fresh.contains(key)) continue;
    const auto old = entry.pages.find(key);
    if (old != entry.pages.end() && old->second.modified == stamp->mtime_ms && old->second.size == stamp->size) {
      // Reused pages are moved out of the old map, so what remains there at the end is what the
      // scan no longer found or had to read again.
      fresh.emplace(std::move(key), std::move(old->second));
      entry.pages.erase(old);
    } else {
      fresh.emplace(std::move(key), index_wiki_file(file, entry.root, stamp->mtime_ms, stamp->size));
      changed = true;
    }
  }
  // Catches the case in which files were only removed and nothing was read.
  changed = changed || !entry.pages.empty();
  entry.pages = std::move(fresh);
  return changed;
}

}  // namespace

std::vector<std::filesystem::path> scan_vault(const std::filesystem::path& vault) {
  std::vector<std::filesystem::path> files;
  // An explicit stack replaces recursion. The vault itself goes in untested, so a vault whose own
  // name starts with a dot is still scanned.
  std::vector<std::filesystem::path> folders{vault};
  while (!folders.empty() && files.size() < kMaxVaultFiles) {
    const std::filesystem::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::filesystem::path name = it->path().filename();
      if (name.string().starts_with('.')) continue;
      // symlink_status looks at the entry itself instead of its target, so links are recognized
      // and the walk cannot run in circles through them.
      const std::filesystem::file_status status = it->symlink_status(error);
      if (error || std::filesystem::is_symlink(status)) continue;
      if (std::filesystem::is_directory(status)) {
        if (name != "node_modules") folders.push_back(it->path());
      } else if (std::filesystem::is_regular_file(status) && is_markdown_file_name(name)) {
        files.push_back(it->path());
        // Leaves only the inner loop; the outer condition then sees the full list and ends the
        // scan, whatever folders remain.
        if (files.size() == kMaxVaultFiles) break;
      }
    }
  }
  return files;
}

WikiSnapshot wiki_index(const std::filesystem::path& vault) {
  WikiCache& cache = wiki_cache();
  const std::lock_guard lock(cache.mutex);
  auto [it, created] = cache.vaults.try_emplace(page_key(vault));
  VaultEntry& entry = it->second;
  if (created) {
    entry.root = vault;
    refresh(entry);  // the first scan builds revision 1
  }
  // The revision grows only when a refresh finds a difference, so an equal number tells a caller
  // that no refresh in between saw a change.
  if (refresh(entry)) ++entry.revision;

  WikiSnapshot snapshot{entry.root, {}, entry.revision};
  snapshot.pages.reserve(entry.pages.size());
  for (const auto& [key, page] : entry.pages) snapshot.pages.push_back(page);
  return snapshot;
}

}  // namespace quelto
