// Messages about files, the shell and the document shown: reveal, copy, switch, history, open.
#include <fmt/format.h>

#include <system_error>

#include "app_state/tab_queries.h"
#include "config/config_file.h"
#include "config/verbatim_path.h"
#include "config/window_title.h"
#include "i18n/i18n.h"
#include "library/library_store.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "shell/messages/app_icon_messages.h"
#include "shell/tabs/document_switch.h"
#include "shell/messages/ipc_arguments.h"
#include "shell/messages/open_external.h"
#include "shell/messages/page_notice.h"
#include "shell/messages/ipc_message_groups.h"
#include "shell/tabs/tab_lifecycle.h"
#include "util/path_kind.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;
namespace ev = user_events;

// The plain canonical form of a path when it resolves, else the text as received.
fs::path resolved_or_given(std::string_view text) {
  // fs::canonical fails for a path that does not exist. The text then comes back unchanged, so
  // callers still have to test path_exists.
  const fs::path given{std::string(text)};
  std::error_code error;
  const fs::path canonical = fs::canonical(given, error);
  return error ? given : simplify_verbatim_path(canonical);
}

// The canonical form of an existing regular file, or also of a folder (shown as its folder view)
// where `folders` is set; FIFOs, devices and missing paths are refused: nothing could show them.
std::optional<fs::path> openable_path(std::string_view text, bool folders) {
  // Links are resolved first, so the type check below sees the final target: a link to a regular
  // file passes, a link to a device does not.
  std::error_code error;
  const fs::path canonical = fs::canonical(fs::path(std::string(text)), error);
  if (error) return std::nullopt;
  const fs::file_status status = fs::status(canonical, error);
  if (error || !(fs::is_regular_file(status) || (folders && fs::is_directory(status)))) return std::nullopt;
  return simplify_verbatim_path(canonical);
}

// Back and forward share one routine that differs only in the list read and the mode passed on. A
// locked sender has its own history read and the target posted as OpenPath; otherwise the history
// of the window's current tab is used and that tab switches document.
void navigate_history(const IpcContext& context, std::uint64_t sender, bool back) {
  AppState& state = *context.state;
  const auto take_from = [&](TabState& tab, bool remove) -> std::optional<fs::path> {
    // The mutex is held only while the list is read or shortened. It is released when the lambda
    // returns, before switch_tab_file or send_user_event runs.
    std::lock_guard lock(tab.nav_history_mutex);
    auto& list = back ? tab.nav_history.back : tab.nav_history.forward;
    if (list.empty()) return std::nullopt;
    // A copy, not a reference: pop_back destroys the element. The newest entry sits at the end of
    // either list.
    fs::path last = list.back();
    if (remove) list.pop_back();
    return last;
  };
  if (tab_is_locked(state, sender)) {
    // A locked tab keeps its document: the page opens in another tab.
    const auto tab = tab_by_id(state, sender);
    // Only peeks. The locked tab does not move, so its history keeps the entry and the same
    // request finds the same target again.
    if (const auto target = take_from(*tab, false))
      send_user_event(state, ev::OpenPath{.path = *target, .window = context.window->id()});
    return;
  }
  // Here the entry is removed, since the tab really goes there. With an empty list nothing
  // happens.
  if (const auto target = take_from(*current_tab(state), true))
    switch_tab_file(context, *target, back ? NavigationMode::back : NavigationMode::forward);
}

// Asks for a file and opens it in one of three ways: in place when tabs are off, through
// open_in_tab when they are on, or as an OpenPath event when open_in_tab answers false. A missing
// dialog is reported on the page; a cancelled one ends quietly.
void pick_markdown_file(const IpcContext& context, std::uint64_t sender) {
  if (!platform::file_dialogs_available()) return show_error_toast(*context.active_webview, tr_plain("common.noFileDialog"));
  const auto chosen = platform::open_file_dialog(
      {.title = tr_plain("openFile.title"),
       .filters = {{.name = "Markdown (*.md; *.markdown)", .patterns = {"*.md", "*.markdown"}},
                   {.name = "All Files (*.*)", .patterns = {"*.*"}}}});
  if (!chosen || chosen->empty()) return;
  // Folders are refused here, unlike in open_document. The check is needed even after a dialog,
  // whose "All Files" filter lets other names through and whose choice may have vanished since.
  const auto path = openable_path(chosen->string(), false);
  if (!path) return;
  if (!context.state->tabs_enabled) {
    switch_tab_file(context, *path, NavigationMode::normal);
  } else if (!open_in_tab(context, sender, *path, 0)) {
    send_user_event(*context.state, ev::OpenPath{.path = *path, .window = context.window->id()});
  }
}

// Starts another instance of the program on the path. When path_argument has no form for the path
// nothing starts, and a failed start is not reported to the caller.
void start_own_copy(const fs::path& path, const platform::EnvironmentAdditions& environment) {
  if (auto argument = platform::path_argument(path)) {
    const std::string arguments[] = {*argument};
    (void)platform::start_own_instance(arguments, environment);
  }
}

// With tabs on, the document opens in this process, directly or by way of an OpenPath event. With
// tabs off, this window keeps its document and a second instance shows the new one.
void open_document(const IpcContext& context, std::uint64_t sender, std::string_view text) {
  const auto path = openable_path(text, true);
  if (!path) return;
  if (context.state->tabs_enabled) {
    if (!open_in_tab(context, sender, *path, 0))
      send_user_event(*context.state, ev::OpenPath{.path = *path, .window = context.window->id()});
    return;
  }
  // Recorded here only on the way to a separate instance; the tab branch above has returned by
  // now.
  record_open(*path);
  start_own_copy(*path, {});
}

// Works like open_document but also carries auto_live_edit, which travels as an argument to
// open_in_tab, as a field of OpenPathAt or, for a separate instance, in the environment. All three
// have to pass the same number on.
void open_document_new(const IpcContext& context, std::uint64_t sender, std::string_view text,
                       std::uint32_t auto_live_edit) {
  const auto path = openable_path(text, true);
  if (!path) return;
  if (context.state->tabs_enabled) {
    if (!open_in_tab(context, sender, *path, auto_live_edit))
      send_user_event(*context.state, ev::OpenPathAt{.path = *path, .window = context.window->id(),
                                                    .auto_live_edit = auto_live_edit});
    return;
  }
  // The number goes as decimal text: "open-new-at:12:/a.md" starts a copy with QUELTO_NEW_FILE set
  // to "12", and "open-new:/a.md" one with "1".
  start_own_copy(*path, {{"QUELTO_NEW_FILE", std::to_string(auto_live_edit)}});
}

}  // namespace

// Tests the forms one after another and answers true once one matches, even if the path was then
// refused. "open:", "open-new:" and "open-new-at:" cannot be taken for each other, because the
// character after their shared beginning differs, so their order does not matter.
bool dispatch_file_message(const IpcContext& context, std::uint64_t sender, std::string_view message) {
  if (const auto text = message_argument(message, "reveal:")) {
    // The existence test catches a path that resolved_or_given had to return unresolved.
    if (const fs::path path = resolved_or_given(*text); path_exists(path)) (void)platform::reveal_in_file_manager(path);
  } else if (const auto text = message_argument(message, "copyfile:")) {
    if (const fs::path path = resolved_or_given(*text); path_exists(path)) {
      const fs::path files[] = {path};
      (void)platform::set_clipboard_files(files);
    }
  } else if (const auto text = message_argument(message, "switch:")) {
    // A locked sender must keep its document, so the path is posted as OpenPath, the same rule
    // navigate_history follows.
    const fs::path path{std::string(*text)};
    if (tab_is_locked(*context.state, sender))
      send_user_event(*context.state, ev::OpenPath{.path = path, .window = context.window->id()});
    else
      switch_tab_file(context, path, NavigationMode::normal);
  } else if (message == "nav-back" || message == "nav-forward") {
    navigate_history(context, sender, message == "nav-back");
  } else if (pick_app_icon(message, *context.window, *context.active_webview)) {
    // an icon message, handled whatever came of it
  } else if (message == "pick-md-file") {
    pick_markdown_file(context, sender);
  } else if (const auto text = message_argument(message, "open:")) {
    open_document(context, sender, *text);
  } else if (const auto text = message_argument(message, "open-new:")) {
    open_document_new(context, sender, *text, 1);
  } else if (const auto at = message_argument(message, "open-new-at:").and_then(parse_line_and_path)) {
    open_document_new(context, sender, at->path, at->auto_live_edit);
  } else if (const auto url = message_argument(message, "external:")) {
    open_external(*url);
  } else if (message == "open-feedback") {
    // accepted and ignored
  } else if (message == "title-format-refresh") {
    // The title is rebuilt from the current tab's path and the format load_config returns now, not
    // from a format kept since start.
    const fs::path document = current_tab(*context.state)->md_file->copy();
    context.window->set_title(window_title(document, load_config().ui.title_format));
  } else {
    // Lets handle_ipc_message go on to the window group.
    return false;
  }
  return true;
}

}  // namespace quelto
