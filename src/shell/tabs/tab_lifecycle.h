#pragma once
// Tabs coming into being, shown at once and closed. Main thread only, called by the event handler and
// the message dispatcher; smooth switches between two tabs are the hand-over's.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/context/event_loop_context.h"

namespace quelto {

class DocWatchers;

// A tab without a document, appended to the list; nothing is rendered or watched.
std::shared_ptr<TabState> new_blank_tab_state(AppState& state);

// A tab for a document or a folder, appended to the list. A restored tab is neither recorded in the
// library, coloured nor rendered here: the session restore does that.
std::shared_ptr<TabState> new_document_tab(AppState& state, DocWatchers* watcher, const std::filesystem::path& path,
                                           std::uint32_t auto_live_edit, bool restored);

// Builds and registers the tab's view (hidden until a switch shows it). False when the view could not
// be built: the tab is then rolled back and every page is told.
bool open_new_tab(EventLoopContext& context, const std::shared_ptr<TabState>& tab, bool render_now);

// A blank tab with its view; none when the view could not be built.
std::shared_ptr<TabState> open_placeholder_tab(EventLoopContext& context);

// True only when this call built a view for a tab that had none.
bool ensure_tab_view(EventLoopContext& context, std::uint64_t tab);

// Shows the tab that has the path, else opens it in a new tab, else brings forward the instance
// that holds it.
void open_path(EventLoopContext& context, const std::filesystem::path& path, std::uint32_t auto_live_edit);

// The calling tab takes the document when it is the current, blank, unlocked tab: true when it did.
bool open_in_tab(const IpcContext& context, std::uint64_t calling_tab, const std::filesystem::path& path,
                 std::uint32_t auto_live_edit);

void close_tab(EventLoopContext& context, std::uint64_t tab);

enum class CloseMode { others, right };
// The unlocked tabs that "close others" or "close to the right" of the tab take, in list order.
std::vector<std::uint64_t> collect_close_ids(const AppState& state, CloseMode mode, std::uint64_t tab);

bool tab_is_locked(const AppState& state, std::uint64_t tab);

// The document's folder stops being watched unless another open document lies in it or it is the
// configuration folder.
void release_folder_watch(DocWatchers* watcher, const AppState& state, const std::filesystem::path& document);

}  // namespace quelto
