/*
 * Sorts a page's messages by exact text. Loading messages update the flags that
 * tab_ready_fallback_thread polls, closing messages end the process, and the rest is passed on
 * with its sender.
 */
#include "shell/ipc_dispatch.h"

#include "app_state/tab_queries.h"
#include "shell/run_steps.h"
#include "shell/tab_log.h"

namespace quelto {

// Needs a current tab, whose document path is copied before the session is cleared and then handed
// to exit_app.
void exit_with_window(const IpcContext& context) {
  const std::filesystem::path document = current_tab(*context.state)->md_file->copy();
  run_steps::clear_session(context.state->tabs_enabled);
  run_steps::exit_app(*context.window, document);
}

void handle_ipc_message(const IpcContext& context, std::uint64_t sender, const std::string& message) {
  const auto tab = tab_by_id(*context.state, sender);
  if (message == "tab-ready") {
    // The flag is set before the event is sent, so the event's handler finds it set. The event
    // goes out even when the sender's tab no longer exists.
    if (tab) tab->ready_posted = true;
    send_user_event(*context.state, user_events::TabReady{.window = context.window->id(), .tab = sender});
  } else if (message == "tab-parsed") {
    if (tab) tab->page_parsed = true;
    tab_log("tab-parsed 到达 tab {}", sender);
  } else if (message == "tab-loading") {
    if (tab) {
      // A page that loads again must report afresh; old flags would let the new load pass as
      // finished. `rendered` is left as it is.
      tab->page_parsed = false;
      tab->ready_posted = false;
    }
    tab_log("tab-loading 到达 tab {}（复位 page_parsed/ready_posted）", sender);
  } else if (message == "close-window" || message == "exit" || message == "titlebar:close") {
    exit_with_window(context);
  } else {
    run_steps::handle_tab_message(context, sender, message);
  }
}

}  // namespace quelto
