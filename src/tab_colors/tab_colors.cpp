/*
 * Looks up and saves document colours in a JSON store that maps path keys to colour names, while
 * callers deal in numbers. Each lookup reads the store from disk again, as nothing is cached here.
 * Saving is a read, change and write of the whole store, done while holding a mutex and, when it
 * can be had, a lock file.
 */
#include "tab_colors/tab_colors.h"

#include <fmt/format.h>

#include <mutex>
#include <system_error>

#include "config/paths.h"
#include "config/state_file_lock.h"
#include "config/state_file_read.h"
#include "config/verbatim_path.h"
#include "strings/ascii.h"
#include "strings/unicode_case.h"
#include "strings/utf8.h"
#include "util/atomic_write.h"
#include "util/path_kind.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

std::mutex& store_mutex() {
  static std::mutex mutex;
  return mutex;
}

TempFileCounter& store_temp_counter() {
  static TempFileCounter counter;
  return counter;
}

// Lower-casing makes paths that differ only in case share one entry.
std::string key_of_resolved_file(const fs::path& file) { return unicode_lower(utf8_lossy(file.string())); }

std::uint8_t stored_color(const std::string& key) {
  const TabColorStore store = load_tab_colors(tab_colors_path());
  const auto found = store.colors.find(key);
  if (found == store.colors.end()) return 0;
  // A stored name that has no index counts as no colour.
  return tab_color_index(found->second).value_or(0);
}

}  // namespace

fs::path tab_colors_path() { return config_file_path().parent_path() / "tab-colors.json"; }

std::optional<std::string> tab_color_key(const fs::path& path) {
  if (path.empty() || !is_file(path)) return std::nullopt;
  return key_of_resolved_file(resolved_path(path));
}

TabColorStore load_tab_colors(const fs::path& store) { return read_state_file<TabColorStore>(store).record; }

std::uint8_t tab_color_for_path(const fs::path& path) {
  const auto key = tab_color_key(path);
  return key ? stored_color(*key) : 0;
}

std::uint8_t tab_color_for_file(const fs::path& file) { return stored_color(key_of_resolved_file(file)); }

void store_tab_color(const fs::path& document, std::uint8_t color, const fs::path& store) {
  const auto key = tab_color_key(document);
  if (!key) return;
  // Held from the read to the write: otherwise two threads could start from the same old store,
  // and the later write would drop the earlier one's entry.
  std::lock_guard hold(store_mutex());
  std::error_code error;
  fs::create_directories(store.parent_path(), error);
  std::optional<platform::LockFile> lock;
  // For tab-colors.json the lock file is tab-colors.json.lock, a separate file beside the store.
  if (!error) lock = lock_state_file(fs::path(store).replace_extension("json.lock"));

  StateFileRead<TabColorStore> read = read_state_file<TabColorStore>(store);
  // A store that cannot be read is left alone rather than replaced by one colour.
  if (read.state == StateFileState::unreadable) {
    fmt::print(stderr, "[tab-colors] 落盘失败: {}\n", read.problem);
    return;
  }
  TabColorStore& colors = read.record;
  const auto name = tab_color_name(color);
  if (name) {
    // try_emplace leaves an existing entry untouched, so the old name can still be compared and an
    // unchanged colour returns without a write.
    auto [entry, added] = colors.colors.try_emplace(*key, *name);
    if (!added && entry->second == *name) return;
    entry->second = *name;
  } else if (colors.colors.erase(*key) == 0) {
    return;
  }
  // The write below replaces the whole file, so content that did not parse is first copied aside.
  // If that copy fails, the store stays as it was.
  if (read.state == StateFileState::unparsable) {
    if (auto kept = keep_corrupt_copy(store, read.content); !kept) {
      fmt::print(stderr, "[tab-colors] 落盘失败: {}\n", kept.error());
      return;
    }
  }
  auto text = json::to_json_compact(colors);
  if (!text) {
    fmt::print(stderr, "[tab-colors] 落盘失败: {}\n", text.error());
    return;
  }
  if (auto written = write_file_atomically(store, *text, store_temp_counter()); !written)
    fmt::print(stderr, "[tab-colors] 落盘失败: {}\n", written.error());
}

}  // namespace quelto
