#pragma once
// Before a tab or the window goes, pages with unsaved edits write them: each page is asked, and its
// answer awaited, since the save of a large document takes longer than any fixed pause.
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "shell/context/event_loop_context.h"

namespace quelto {

// How long the pages get to answer. Generous: a loaded desktop saving a large document stays well
// inside it (a 50 MB document's page sends its save within seconds; a save the server has begun to
// receive is waited for by the exit whatever the time), and a page that never answers (hung,
// crashed) does not keep its window forever.
inline constexpr std::chrono::seconds kFlushAnswerLimit{120};

// The tabs whose page answered that its save failed; the page has told the user why.
using FailedFlushes = std::set<std::uint64_t>;

// What goes once the pages have written: the page names the same close again when the writer, after
// a save that failed, chose a way out of the editor (their text saved elsewhere or discarded).
enum class ClosingWhat { window, tabs };

// Asks the page of each listed tab that is editing and has a view to write its text, and calls
// `done` on the main thread once every one has answered or the limit has passed: at once when none
// edits. Main thread.
void flush_editing_pages(EventLoopContext& context, const std::vector<std::uint64_t>& tabs, ClosingWhat closing,
                         std::function<void(const FailedFlushes&)> done);

}  // namespace quelto
