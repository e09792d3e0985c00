/*
 * Carries out a tab switch in two steps on the main thread. switch_to_tab settles a switch in
 * flight, then begin_tab_handover readies the incoming view, injects the probe and fills the slot
 * context.pending_handover. A detached thread turns the waiting into retry and timeout events, and
 * the page's answer comes in through first_frame_ack; these handlers act only when their serial
 * matches the one in the slot. A switch is taken out of the slot before it is completed or
 * cancelled, so a late event finds nothing to act on.
 */
#include "shell/tabs/tab_handover.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app_state/tab_queries.h"
#include "shell/tabs/tab_activation.h"
#include "shell/context/tab_log.h"
#include "shell/tabs/tab_probe_script.h"
#include "strings/bool_text.h"

namespace quelto {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool is_main_window(const EventLoopContext& context, std::uint64_t window) {
  return window == context.ipc_context.window->id();
}

// Re-sends the probe while the page has not answered, and completes the switch about 30 s after the
// incoming tab's document was rendered: until then the outgoing page stays, and the strip shows the
// incoming tab on its way. A later switch ends the wait.
void tab_probe_fallback_thread(std::shared_ptr<AppState> state, std::shared_ptr<const TabState> incoming,
                               std::uint64_t window, std::uint64_t serial) {
  // The detached thread holds its own references to the state and the incoming tab, so both stay
  // alive if the tab is closed meanwhile. It touches no view: it posts events that the main thread
  // checks against the slot.
  std::thread([state = std::move(state), incoming = std::move(incoming), window, serial] {
    constexpr auto kPatience = std::chrono::seconds(30);
    std::this_thread::sleep_for(milliseconds(300));
    const auto start = Clock::now();
    auto deadline = start + kPatience;
    send_user_event(*state, user_events::TabProbeRetry{.window = window, .serial = serial});
    auto last = start;
    // The wait ends when this serial or a later one is acknowledged, or when a newer switch has
    // put its serial in the hand-over word.
    while (state->acked_probe_serial < serial && (state->handover >> kHandoverSerialShift) == serial) {
      const auto now = Clock::now();
      // While the tab is still rendering the deadline moves along, so a document rendered after 50
      // s is given until about 80 s. Without a tab state the 30 s count from the start.
      if (incoming && !incoming->rendered) deadline = now + kPatience;
      if (now >= deadline) break;
      if (now - last >= milliseconds(500)) {
        send_user_event(*state, user_events::TabProbeRetry{.window = window, .serial = serial});
        last = now;
      }
      std::this_thread::sleep_for(milliseconds(100));
    }
    const std::chrono::duration<double> waited = Clock::now() - start;
    if (waited > milliseconds(300)) tab_log("超时兜底等探针 ack {:.1f}s 后放行 #{}", waited.count(), serial);
    // Sent after an acknowledgement too; first_frame_timeout drops it once the switch has left the
    // slot.
    send_user_event(*state, user_events::FirstFrameTimeout{.window = window, .serial = serial});
  }).detach();
}

// The stored serial only grows: a late acknowledgement of 5 leaves 7 as it is. A failed exchange
// reloads seen, so the loop ends once another thread has stored an equal or higher serial.
void raise_acked_serial(AppState& state, std::uint64_t serial) {
  std::uint64_t seen = state.acked_probe_serial;
  while (serial > seen && !state.acked_probe_serial.compare_exchange_weak(seen, serial)) {
  }
}

}  // namespace

std::optional<PendingHandover> take_pending_handover(EventLoopContext& context) {
  if (!context.pending_handover) return std::nullopt;
  PendingHandover taken = *context.pending_handover;
  context.pending_handover.reset();
  return taken;
}

void switch_to_tab(EventLoopContext& context, std::uint64_t target) {
  AppState& state = *context.ipc_context.state;
  if (context.view_of(target) == nullptr) return;
  // The last tab asked for is the one shown: a page of an earlier request that reports ready later
  // must not take the window back.
  std::erase_if(context.awaiting_ready, [target](std::uint64_t tab) { return tab != target; });
  if (auto pending = take_pending_handover(context)) {
    if (pending->incoming == target) {
      // The target is already on its way: the switch goes back into the slot with its serial, so
      // the running probe and thread still belong to it.
      context.pending_handover = std::make_shared<PendingHandover>(*pending);
      return;
    }
    if (pending->outgoing == target) {
      clear_preactivation(context, *pending);
      return;
    }
    // With a switch from 1 to 2 in flight and 3 asked for, an unpainted 2 is hidden and the next
    // switch starts from 1; a painted 2 is completed first and the next starts from 2. The current
    // tab is therefore read after this.
    if (state.acked_probe_serial < pending->serial)
      clear_preactivation(context, *pending);
    else
      finish_tab_handover(context, *pending, "superseded");
  }
  const std::uint64_t current = current_tab(state)->id;
  if (target == current) return;
  if (context.view_of(current) != nullptr)
    begin_tab_handover(context, target, current, std::nullopt);
  else
    activate_tab(context, target, true);
}

bool begin_tab_handover(EventLoopContext& context, std::uint64_t incoming, std::uint64_t outgoing,
                        std::optional<std::uint64_t> close_after) {
  AppState& state = *context.ipc_context.state;
  platform::WebView* view = context.view_of(incoming);
  if (view == nullptr) return false;
  if (context.tab_view(incoming)->is_child) view->set_bounds(child_view_bounds(*context.ipc_context.window));
  // The wanted tab is set before the probe runs, as the probe compares it with the strip's active
  // tab.
  view->evaluate(preactivate_script(incoming));
  const std::uint64_t serial = ++context.probe_counter;
  view->evaluate(probe_script(serial));
  // Stacked directly below the outgoing view, the incoming page paints unseen until it takes over.
  bool placed_under = false;
  if (platform::WebView* upper = context.view_of(outgoing))
    placed_under = view->show_below(*upper);
  else
    view->set_visible(true);
  context.pending_handover = std::make_shared<PendingHandover>(PendingHandover{
      .close_after = close_after, .serial = serial, .incoming = incoming, .outgoing = outgoing, .placed_under = placed_under});
  // Serial 3 and tab 5 give 3 * 16777216 + 5 = 50331653. The changed serial ends the wait of an
  // earlier switch's thread; the full tab id stays in the slot.
  state.handover = (incoming & kHandoverTabBits) | (serial << kHandoverSerialShift);
  tab_probe_fallback_thread(context.ipc_context.state, tab_by_id(state, incoming), context.ipc_context.window->id(), serial);
  tab_log("交接垫底 tab {}（等首帧确认 #{}，旧页 {}，垫底 {}，销毁: {}）", incoming, serial, outgoing,
          bool_text(placed_under), close_after ? fmt::format("Some({})", *close_after) : std::string("None"));
  return true;
}

void finish_tab_handover(EventLoopContext& context, const PendingHandover& handover, std::string_view result) {
  platform::WebView* incoming = context.view_of(handover.incoming);
  if (incoming == nullptr) return;
  // On top before the outgoing view goes, so that nothing else shows in between.
  incoming->focus();
  for (TabView& each : context.tab_views)
    if (each.tab_id != handover.incoming) each.view->set_visible(false);
  // A view placed under the outgoing one is already visible, so activate_tab need not show it.
  activate_tab(context, handover.incoming, !handover.placed_under);
  if (!handover.close_after) {
    tab_log("交接完成（{}）→ tab {}", result, handover.incoming);
    return;
  }
  const auto closed = std::ranges::find_if(context.tab_views,
                                           [&](const TabView& each) { return each.tab_id == *handover.close_after; });
  if (closed == context.tab_views.end()) return;
  // The entry owns the view, so the shared raw pointer is cleared before the erase would leave it
  // dangling.
  if (context.ipc_context.active_webview->view == closed->view.get()) context.ipc_context.active_webview->view = nullptr;
  context.tab_views.erase(closed);
  tab_log("交接完成（{}）→ 销毁被关 tab {}", result, *handover.close_after);
}

void clear_preactivation(EventLoopContext& context, const PendingHandover& handover) {
  if (platform::WebView* view = context.view_of(handover.incoming)) {
    view->set_visible(false);
    view->evaluate(kClearPreactivationScript);
  }
  tab_log("撤销在途交接 tab {}（用户显式切回 {}）", handover.incoming, handover.outgoing);
}

void first_frame_ack(EventLoopContext& context, const user_events::FirstFrameAck& ack) {
  if (!is_main_window(context, ack.window)) return;
  tab_log("首帧确认到达 tab {} #{}", ack.tab, ack.serial);
  raise_acked_serial(*context.ipc_context.state, ack.serial);
  const auto& pending = context.pending_handover;
  if (!pending || pending->serial != ack.serial || pending->incoming != ack.tab) return;
  finish_tab_handover(context, *take_pending_handover(context), "painted");
}

void first_frame_timeout(EventLoopContext& context, const user_events::FirstFrameTimeout& timeout) {
  if (!is_main_window(context, timeout.window)) return;
  const auto& pending = context.pending_handover;
  if (!pending || pending->serial != timeout.serial) return;
  const PendingHandover taken = *take_pending_handover(context);
  tab_log("首帧确认超时（#{}，探针未回 ack）→ 兜底交接 tab {}", taken.serial, taken.incoming);
  finish_tab_handover(context, taken, "timeout");
}

void tab_probe_retry(EventLoopContext& context, const user_events::TabProbeRetry& retry) {
  if (!is_main_window(context, retry.window)) return;
  const auto& pending = context.pending_handover;
  if (!pending || pending->serial != retry.serial) return;
  platform::WebView* view = context.view_of(pending->incoming);
  if (view == nullptr) return;
  view->evaluate(preactivate_script(pending->incoming));
  // A page still probing this serial ignores the script; one that has loaded a new document since
  // then starts afresh.
  view->evaluate(probe_script(retry.serial));
  // A window manager may still have been minimizing a new window when it was asked to show it, and a
  // hidden page paints nothing: it is shown again while the switch waits.
  view->evaluate("document.visibilityState", [&context, serial = retry.serial](platform::JsonResult state) {
    // The answer may come after the switch has ended or another has begun, so the slot is looked
    // up again and the serial compared. The result is JSON text, hence the quotes in the
    // comparison.
    const auto& still = context.pending_handover;
    if (!state || *state != "\"hidden\"" || !still || still->serial != serial || !still->placed_under) return;
    platform::WebView* incoming = context.view_of(still->incoming);
    platform::WebView* outgoing = context.view_of(still->outgoing);
    if (incoming == nullptr || outgoing == nullptr) return;
    tab_log("交接页仍隐藏 tab {} #{} → 重新垫底", still->incoming, serial);
    incoming->show_below(*outgoing);
  });
}

}  // namespace quelto
