/*
 * Replaces the document of the current tab in place, and decides what navigations and dropped
 * files may do. A switch updates the tab first, then what is derived from it (instance record,
 * title, library, watch, session), and leaves the page update to a background task. A drop reaches
 * the switch directly only when tabs are off.
 */
#include "shell/tabs/document_switch.h"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "app_state/page_events.h"
#include "app_state/tab_queries.h"
#include "config/config_file.h"
#include "config/paths.h"
#include "config/verbatim_path.h"
#include "config/window_title.h"
#include "instance/instance_record.h"
#include "library/library_store.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/window/window_front.h"
#include "session/session_file.h"
#include "shell/window/drop_target.h"
#include "tab_colors/tab_colors.h"
#include "tab_render/html_output.h"
#include "tab_render/tab_render.h"
#include "util/path_kind.h"
#include "watcher/doc_watchers.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

// The old document goes on the list the move leaves; a repeat of its last entry is not added twice.
void push_unless_last(std::vector<fs::path>& list, const fs::path& path) {
  if (list.empty() || list.back() != path) list.push_back(path);
}

// Only adds the document being left: going back from B to A puts B on the forward list. Taking the
// target off its own list is not done here.
void update_history(TabState& tab, const fs::path& old_path, NavigationMode mode) {
  std::lock_guard lock(tab.nav_history_mutex);
  NavHistory& history = tab.nav_history;
  if (mode == NavigationMode::normal) history.forward.clear();
  // A blank tab has no document to remember, yet a normal move has already emptied its forward
  // list.
  if (old_path.empty()) return;
  push_unless_last(mode == NavigationMode::back ? history.forward : history.back, old_path);
}

}  // namespace

void switch_tab_file(const IpcContext& context, const fs::path& path, NavigationMode mode) {
  AppState& state = *context.state;
  const auto tab = current_tab(state);
  if (!is_document_path(path)) {
    fmt::print(stderr, "[switch] 目标文件不存在: {}\n", path.string());
    return;
  }
  const fs::path new_path = resolved_path(path);
  const fs::path old_path = tab->md_file->copy();
  // Both sides are resolved paths, so another spelling of the shown document changes nothing, not
  // even the history.
  if (new_path == old_path) return;

  update_history(*tab, old_path, mode);
  // Comes before the record, the session and the background task, which are all handed the state
  // or tab that must already name the new file.
  tab->md_file->write([&](fs::path& md_file) { md_file = new_path; });
  tab->color = tab_color_for_path(new_path);
  tab->live.write([](auto& live) { live.reset(); });
  const bool folder = is_folder(new_path);
  // A folder gets no instance record here and, below, no library entry.
  if (!folder) write_instance_record(state, platform::window_handle(*context.window), live_dir());
  tab->html_output.write([&](auto& output) {
    output = html_output_target(platform::env_value("MD_HTML_OUTPUT"), platform::env_value("MD_HTML"), new_path);
  });
  context.window->set_title(window_title(new_path, load_config().ui.title_format));
  if (!folder) {
    record_open(new_path);
    broadcast_to_all_tabs(state, "library-changed");
  }
  if (context.watcher) context.watcher->switch_document_watch(state, *tab, old_path, new_path, config_dir());
  save_session(state, session_path());
  // The task holds its own copy of the tab pointer. Without a runtime the switch is still complete
  // on this side, but on_document_changed is not called.
  if (context.runtime != nullptr)
    context.runtime->spawn_blocking([tab] { on_document_changed(*tab, "doc-switch"); });
}

bool handle_navigation(const std::string& base_url, const platform::NavigationRequest& request) {
  const std::string& url = request.url;
  if (url == "about:blank") return true;
  if (!url.starts_with(base_url)) {
    if (request.user_initiated && (url.starts_with("http://") || url.starts_with("https://")))
      (void)platform::shell_open(url);
    // The view itself stays where it is, also when the system browser was opened.
    return false;
  }
  const std::string_view rest = std::string_view(url).substr(base_url.size());
  // The prefix alone proves too little: if the base ends in port 80, an address at port 8080
  // leaves "80", which is refused. So is a path such as "/notes.md".
  return rest.empty() || rest == "/" || rest.starts_with("/?") || rest.starts_with("/#");
}

void handle_drag_drop(const IpcContext& context, std::span<const fs::path> paths) {
  const auto target = pick_drop_target(paths);
  if (!target) return;
  if (target->is_folder) {
    // Without a usable argument for the path no process is started.
    if (auto argument = platform::path_argument(target->path)) {
      const std::string arguments[] = {*argument};
      (void)platform::start_own_instance(arguments);
    }
    return;
  }
  if (context.state->tabs_enabled)
    send_user_event(*context.state, user_events::OpenPath{.path = target->path, .window = context.window->id()});
  else
    switch_tab_file(context, target->path, NavigationMode::normal);
}

}  // namespace quelto
