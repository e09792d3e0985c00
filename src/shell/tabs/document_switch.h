#pragma once
// Another document in the current tab (a followed link, back and forward, a drop without tabs, a blank
// tab taking a document), and the navigation and drop hooks every tab's view carries. Main thread.
#include <filesystem>
#include <span>
#include <string>

#include "platform/web_view/web_view.h"
#include "shell/context/ipc_context.h"

namespace quelto {

// normal empties the forward history; back and forward move the shown document between the lists.
enum class NavigationMode { normal, back, forward };

// Loads the file into the current tab and keeps its history, colour, title, library entry, folder
// watch and session in step; the page is rendered again and told "doc-switch".
void switch_tab_file(const IpcContext& context, const std::filesystem::path& path, NavigationMode mode);

// Whether a view may navigate to the address: only the local root page (with a query or fragment)
// and about:blank. http and https addresses elsewhere open in the system browser, but only when a
// person clicked a link to them: a document's refresh or form never starts a program.
bool handle_navigation(const std::string& base_url, const platform::NavigationRequest& request);

// Files dropped on a view: the first Markdown file opens (in a tab, or in place without tabs), else
// the first folder opens in a new process.
void handle_drag_drop(const IpcContext& context, std::span<const std::filesystem::path> paths);

}  // namespace quelto
