#pragma once
// Showing one tab at once: used by the tab lifecycle and by the hand-over when a switch ends.
#include <cstdint>

#include "shell/context/event_loop_context.h"

namespace quelto {

// Shows the tab at once: active index, bounds, focus, event streams, title, strip, record, session.
void activate_tab(EventLoopContext& context, std::uint64_t tab, bool show);

// A page that has just loaded in a tab not shown gives its event streams back, as the hidden pages
// did when their tab was left; the switch to its tab takes them up again.
void quiet_hidden_page(EventLoopContext& context, std::uint64_t tab);

// Reloads the page of every hidden tab that missed a change of the settings its page is built in
// (an editing page keeps its edits and is left alone), so that it is ready when shown.
void rebuild_hidden_pages(EventLoopContext& context);

}  // namespace quelto
