// Messages of the tab strip and of the page's life cycle: they post events to the event loop, or set
// the sender tab's flags.
#include <fmt/format.h>

#include "app_state/page_events.h"
#include "app_state/tab_color_names.h"
#include "app_state/tab_queries.h"
#include "shell/messages/ipc_arguments.h"
#include "shell/messages/ipc_message_groups.h"
#include "shell/tabs/tab_handover.h"
#include "shell/tabs/tab_lifecycle.h"
#include "shell/context/tab_log.h"

namespace quelto {

namespace {

namespace ev = user_events;

// Takes the event by value and moves it on, so callers can build it in place.
void post(const IpcContext& context, UserEvent event) { send_user_event(*context.state, std::move(event)); }

// "id:flag" and "id:number" arguments: the id and the second piece, parsed.
template <class Second>
std::optional<std::pair<std::uint64_t, Second>> id_and(std::string_view argument,
                                                       std::optional<Second> (*parse)(std::string_view)) {
  // Both pieces have to parse or the whole argument is dropped: "7:1" with the flag parser gives 7
  // and true, while "7" or "x:1" gives nothing. Pieces after the second are ignored.
  const auto parts = split_two_part(argument);
  if (!parts) return std::nullopt;
  const auto id = parse_message_number(parts->first);
  const auto second = parse(parts->second);
  if (!id || !second) return std::nullopt;
  return std::pair{*id, *second};
}

// id_and wants a function of one argument, and a function pointer does not carry the default
// maximum of parse_message_number, hence this wrapper. The index is not checked against the number
// of tabs here.
std::optional<std::uint64_t> parse_index(std::string_view text) { return parse_message_number(text); }

// Handles what a page says about its own loading, so the tab meant is the sender and not an id in
// the text. Flags are set right here, while work for the window is posted. The tab is looked up
// anew for each message, and a sender no longer found leaves the flags alone.
bool lifecycle_message(const IpcContext& context, std::uint64_t sender, std::string_view message) {
  const std::uint64_t window = context.window->id();
  if (message == "tab-ready") {
    // Set before the event is posted, so whoever handles TabReady finds the flag already true.
    if (const auto tab = tab_by_id(*context.state, sender)) tab->ready_posted = true;
    post(context, ev::TabReady{.window = window, .tab = sender});
  } else if (message == "tab-parsed") {
    // The lookup is kept because two flags depend on it. page_loading is cleared with exchange,
    // which returns the old value: only the message that turns it from true to false broadcasts
    // "tabs-changed", and a repeated "tab-parsed" causes no second one.
    const auto tab = tab_by_id(*context.state, sender);
    if (tab) tab->page_parsed = true;
    tab_log("tab-parsed 到达 tab {}", sender);
    // The strips stop showing the tab on its way.
    if (tab && tab->page_loading.exchange(false)) broadcast_to_all_tabs(*context.state, "tabs-changed");
  } else if (message == "tab-loading") {
    // A new load makes both marks of the previous page stale; left true, they would describe a
    // page that is going away.
    if (const auto tab = tab_by_id(*context.state, sender)) {
      tab->page_parsed = false;
      tab->ready_posted = false;
    }
    tab_log("tab-loading 到达 tab {}（复位 page_parsed/ready_posted）", sender);
  } else if (const auto serial = message_argument(message, "tab-painted:")) {
    // The serial is handed back in the acknowledgement as received. One that is not a number posts
    // nothing, but the message still counts as handled.
    if (const auto parsed = parse_message_number(*serial))
      post(context, ev::FirstFrameAck{.window = window, .tab = sender, .serial = *parsed});
  } else {
    // Passed through by dispatch_tab_message as its own answer, so the file group is tried next.
    return false;
  }
  return true;
}

}  // namespace

// Turns tab strip messages into events for this window. Forms with an id may name any tab, while
// "tab-close" alone and "tab-editing:" mean the sender. A known prefix with a bad argument posts
// nothing and still answers true, so it is not logged as unknown.
bool dispatch_tab_message(const IpcContext& context, std::uint64_t sender, std::string_view message) {
  const std::uint64_t window = context.window->id();
  const AppState& state = *context.state;
  if (const auto id = message_argument(message, "tab-activate:")) {
    if (const auto tab = parse_message_number(*id)) post(context, ev::ActivateTab{.window = window, .tab = *tab});
  } else if (message == "tab-close") {
    // The exact text closes the sender. "tab-close:7" closes tab 7, and "tab-close-others:7" does
    // not match that prefix because a "-" stands where the colon would be.
    post(context, ev::CloseTab{.window = window, .tab = sender});
  } else if (const auto id = message_argument(message, "tab-close:")) {
    if (const auto tab = parse_message_number(*id)) post(context, ev::CloseTab{.window = window, .tab = *tab});
  } else if (message == "tab-new-blank") {
    post(context, ev::NewBlankTab{.window = window});
  } else if (message == "tab-new") {
    // No event here: the script runs at once in the view now shown, which need not be the
    // sender's. A page without the hook does nothing.
    if (context.active_webview && context.active_webview->view != nullptr)
      context.active_webview->view->evaluate("window.__mdOpenWelcomeDialog&&window.__mdOpenWelcomeDialog();");
  } else if (const auto argument = message_argument(message, "tab-lock:")) {
    if (const auto lock = id_and(*argument, parse_message_flag))
      post(context, ev::SetTabLocked{.window = window, .tab = lock->first, .flag = lock->second});
  } else if (const auto argument = message_argument(message, "tab-color:")) {
    // tab_color_index serves as the parser of the second piece; when it gives no value, no event
    // is posted.
    if (const auto color = id_and(*argument, tab_color_index))
      post(context, ev::SetTabColor{.window = window, .tab = color->first, .color = color->second});
  } else if (const auto argument = message_argument(message, "tab-move:")) {
    if (const auto move = id_and(*argument, parse_index))
      post(context, ev::MoveTab{.window = window, .tab = move->first, .index = move->second});
  } else if (const auto id = message_argument(message, "tab-close-others:")) {
    // The ids are collected now, not when the event is handled, so a tab opened in between is not
    // in the list.
    if (const auto tab = parse_message_number(*id))
      post(context, ev::CloseTabs{.ids = collect_close_ids(state, CloseMode::others, *tab), .window = window});
  } else if (const auto id = message_argument(message, "tab-close-right:")) {
    if (const auto tab = parse_message_number(*id))
      post(context, ev::CloseTabs{.ids = collect_close_ids(state, CloseMode::right, *tab), .window = window});
  } else if (const auto argument = message_argument(message, "tab-content-fs:")) {
    if (const auto fs = id_and(*argument, parse_message_flag))
      post(context, ev::TabContentFs{.window = window, .tab = fs->first, .flag = fs->second});
  } else if (const auto text = message_argument(message, "tab-editing:")) {
    // Only the exact text "1" means editing. This differs from parse_message_flag: "2" or an empty
    // text counts as false here instead of true or malformed.
    post(context, ev::SetTabEditing{.window = window, .tab = sender, .flag = *text == "1"});
  } else {
    // Whatever is left is tried as a life cycle message, whose answer becomes this group's answer.
    return lifecycle_message(context, sender, message);
  }
  return true;
}

}  // namespace quelto
