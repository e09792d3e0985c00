/*
 * Turns a saved session into tabs appended to those already open. Each document is claimed before
 * its tab is built, and the active tab is set once at the end, when the skipped ones are known.
 */
#include "shell/tabs/session_restore.h"

#include <fmt/format.h>

#include <optional>
#include <system_error>

#include "config/verbatim_path.h"
#include "instance/document_claim.h"
#include "shell/tabs/tab_lifecycle.h"
#include "strings/utf8.h"
#include "tab_colors/tab_colors.h"
#include "util/path_kind.h"

namespace quelto {

std::size_t restore_session_tabs(AppState& state, DocWatchers* watcher, const SessionSnapshot& session) {
  const std::size_t first = state.tabs.read([](const TabList& tabs) { return tabs.size(); });
  std::size_t restored = 0;
  std::optional<std::size_t> active;
  for (std::size_t i = 0; i < session.tabs.size(); ++i) {
    const SessionTab& saved = session.tabs[i];
    // Folders are never claimed, so they are always restored.
    if (!is_folder(saved.path) && !claim_document(saved.path)) {
      fmt::print(stderr, "[session] 恢复跳过（已由其他实例持有）: {}\n", path_text(saved.path));
      continue;
    }
    const auto tab = new_document_tab(state, watcher, resolved_path(saved.path), 0, true);
    tab->locked = saved.locked;
    tab->color = tab_color_index(saved.color.value_or("")).value_or(0);
    // i counts saved tabs and restored the kept ones. If saved tab 0 is skipped and 2 was active,
    // active is 1; with one tab already open the index becomes 2.
    if (i == session.active) active = restored;
    ++restored;
  }
  if (restored > 0) state.active_index = first + active.value_or(0);
  return restored;
}

}  // namespace quelto
