#pragma once
// Showing one tab at once: used by the tab lifecycle and by the hand-over when a switch ends.
#include <cstdint>

#include "shell/context/event_loop_context.h"

namespace quelto {

// Shows the tab at once: active index, bounds, focus, event streams, title, strip, record, session.
void activate_tab(EventLoopContext& context, std::uint64_t tab, bool show);

}  // namespace quelto
