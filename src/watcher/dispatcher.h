#pragma once
// The dispatcher: collects a burst of messages for 100 ms, drops duplicates and acts on each in
// order (re-render a document's tab, reload the pages beside a changed image, re-apply custom.css).
#include <chrono>

#include "app_state/app_state.h"
#include "watcher/watch_queue.h"

namespace quelto {

inline constexpr std::chrono::milliseconds kDebounceWindow{100};

// Runs until the queue is closed; a document render blocks it until done. A changed document's
// version is recorded on the recording worker, in parallel with its render.
void run_watch_dispatcher(AppState& state, WatchQueue& queue);

}  // namespace quelto
