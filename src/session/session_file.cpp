/*
 * Converts between the open tabs and the session file. Saving takes a snapshot of the tabs, keeps
 * a copy of an unparsable old file, then writes atomically; loading validates the file and drops
 * tabs whose files are gone. In both directions tabs can be left out, so the active index is
 * recomputed to fit the remaining list. Failures are logged to standard error and not thrown on,
 * and an unusable file counts as no session.
 */
#include "session/session_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "config/config_file.h"
#include "config/paths.h"
#include "config/state_file_read.h"
#include "strings/utf8.h"
#include "tab_colors/tab_colors.h"
#include "util/atomic_write.h"
#include "util/file_read.h"
#include "util/path_kind.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

// One counter for the whole process, shared by all saves, for the temporary files of the atomic
// write.
TempFileCounter& session_temp_counter() {
  static TempFileCounter counter;
  return counter;
}

}  // namespace

fs::path session_path() { return config_file_path().parent_path() / "session.json"; }

std::optional<SessionSnapshot> load_session(const fs::path& file) {
  const auto text = read_whole_file(file);
  if (!text) return std::nullopt;
  auto parsed = json::decode_document<SessionSnapshot>(*text);
  if (!parsed) {
    fmt::print(stderr, "[session] 会话档损坏，按空会话处理: {}\n", parsed.error().text());
    return std::nullopt;
  }
  SessionSnapshot& session = *parsed;
  if (session.version != 1) {
    fmt::print(stderr, "[session] 会话档版本 {} 不符，按空会话处理\n", session.version);
    return std::nullopt;
  }
  if (session.tabs.empty()) return std::nullopt;
  std::optional<fs::path> active_path;
  // The active tab is remembered by path before the erase, because removing tabs shifts the
  // indices. An index beyond the list leaves the path unset.
  if (session.active < session.tabs.size()) active_path = session.tabs[session.active].path;
  std::erase_if(session.tabs, [](const SessionTab& tab) { return !is_file(tab.path); });
  if (session.tabs.empty()) return std::nullopt;
  const auto same_active = active_path ? std::ranges::find(session.tabs, *active_path, &SessionTab::path)
                                       : session.tabs.end();
  // With tabs A, B, C and C active (2), a missing B leaves A, C and the index becomes 1. If the
  // active tab itself is gone, the old index is capped at the last tab: B active (1) and missing
  // gives 1, now C. When two tabs share the path, the first is chosen.
  session.active = same_active != session.tabs.end()
                       ? static_cast<std::uint64_t>(same_active - session.tabs.begin())
                       : std::min<std::uint64_t>(session.active, session.tabs.size() - 1);
  return session;
}

SessionSnapshot session_snapshot_of(const AppState& state) {
  // Copies the list, so the file checks below run after the read has ended. The tabs themselves
  // are shared objects, and their path, lock and colour are read as they stand at that moment.
  const TabList tabs = state.tabs.read([](const TabList& list) { return list; });
  const std::size_t active_index = state.active_index.load();
  SessionSnapshot session;
  std::optional<std::size_t> active;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const TabState& tab = *tabs[i];
    const fs::path path = tab.md_file->read([](const fs::path& p) { return p; });
    if (!is_file(path)) continue;
    if (!is_valid_utf8(path.string())) {
      fmt::print(stderr, "[session] 跳过非 UTF-8 路径的标签: {}\n", utf8_lossy(path.string()));
      continue;
    }
    // Counts kept tabs, not open ones: the size before the push is the index this tab is about to
    // get. If tab 0 is skipped, an active tab 1 is stored as 0.
    if (i == active_index) active = session.tabs.size();
    const auto color = tab_color_name(tab.color.load());
    session.tabs.push_back({.path = path,
                            .locked = tab.locked.load(),
                            .color = color ? std::optional<std::string>(*color) : std::nullopt});
  }
  // When the active tab was left out, the last kept one is marked; an empty list gets 0.
  session.active = active.value_or(session.tabs.empty() ? 0 : session.tabs.size() - 1);
  return session;
}

void save_session(const AppState& state, const fs::path& file) {
  if (!state.tabs_enabled) return;
  const SessionSnapshot session = session_snapshot_of(state);
  // Closing the last document leaves only a new-tab page: the documents the user had open stay on
  // record, so that the next start brings them back instead of nothing.
  if (session.tabs.empty()) return;
  auto text = json::to_json_compact(session);
  if (!text) {
    fmt::print(stderr, "[session] 序列化失败: {}\n", text.error());
    return;
  }
  // A session file that does not parse is kept aside before it is first replaced.
  const auto old = read_state_file<SessionSnapshot>(file);
  // If the copy cannot be made, the save stops here; writing on would destroy the one remaining
  // version of the unreadable content.
  if (old.state == StateFileState::unparsable)
    if (auto kept = keep_corrupt_copy(file, old.content); !kept) {
      fmt::print(stderr, "[session] 落盘失败: {}\n", kept.error());
      return;
    }
  if (auto written = write_file_atomically(file, *text, session_temp_counter()); !written)
    fmt::print(stderr, "[session] 落盘失败: {}\n", written.error());
}

// Does nothing unless tabs are on and the setting is explicitly true; an unset value keeps the
// session.
void clear_session(bool tabs_enabled, const fs::path& file) {
  if (!tabs_enabled || !load_config().ui.tabs_clear_session_on_close.value_or(false)) return;
  std::error_code error;
  // remove() returns false both for an absent file and for a failure; the error code tells them
  // apart, so a file that was never there is not logged.
  if (!fs::remove(file, error) && error && error != std::errc::no_such_file_or_directory)
    fmt::print(stderr, "[session] 清空会话档失败: {}\n", error.message());
}

}  // namespace quelto
