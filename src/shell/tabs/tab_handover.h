#pragma once
// Tab switches without a flash: the incoming view is shown under the outgoing one and takes over only
// when its page reports a stable first frame, or when a watchdog gives up waiting. Main thread only.
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/context/event_loop_context.h"

namespace quelto {

// The hand-over word of AppState: the incoming tab in these low bits, the probe serial above them.
inline constexpr std::uint64_t kHandoverTabBits = 0xFFFFFF;
inline constexpr int kHandoverSerialShift = 24;

struct PendingHandover {
  std::optional<std::uint64_t> close_after;  // the closed tab whose view goes when the switch completes
  std::uint64_t serial = 0;
  std::uint64_t incoming = 0;
  std::uint64_t outgoing = 0;
  bool placed_under = false;  // the incoming view already shows directly below the outgoing one
};

// The only way a tab is shown smoothly: settles a switch in flight, then hands over from the current
// tab, or shows the target at once when the current tab has no view.
void switch_to_tab(EventLoopContext& context, std::uint64_t target);

// Starts showing `incoming` under `outgoing`; false when the incoming tab has no view.
bool begin_tab_handover(EventLoopContext& context, std::uint64_t incoming, std::uint64_t outgoing,
                        std::optional<std::uint64_t> close_after);

// "painted", "timeout", "superseded" or "pre-close".
void finish_tab_handover(EventLoopContext& context, const PendingHandover& handover, std::string_view result);

// Hides the incoming view again: the outgoing tab never stopped being the one shown.
void clear_preactivation(EventLoopContext& context, const PendingHandover& handover);

// Takes the switch in flight out of its slot.
std::optional<PendingHandover> take_pending_handover(EventLoopContext& context);

void first_frame_ack(EventLoopContext& context, const user_events::FirstFrameAck& ack);
void first_frame_timeout(EventLoopContext& context, const user_events::FirstFrameTimeout& timeout);
void tab_probe_retry(EventLoopContext& context, const user_events::TabProbeRetry& retry);

}  // namespace quelto
