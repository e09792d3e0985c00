/*
 * Finds tabs by place, id or document. Each search runs inside the tab list's read lock and hands
 * out its result by value. Searches by document also take each tab's md_file read lock inside the
 * list lock, so code holding an md_file write lock must not wait for the tab list.
 */
#include "app_state/tab_queries.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace quelto {

namespace fs = std::filesystem;

std::shared_ptr<TabState> current_tab(const AppState& state) {
  return state.tabs.read([&](const TabList& tabs) {
    // The index is stored apart from the list, so it may lag behind a change: index 5 with three
    // tabs gives the tab at 2. An empty list would wrap size() - 1 round.
    std::size_t index = std::min(state.active_index.load(), tabs.size() - 1);
    return tabs[index];
  });
}

bool is_current_tab(const AppState& state, const TabState& tab) {
  return current_tab(state).get() == &tab;
}

std::shared_ptr<TabState> tab_by_id(const AppState& state, std::uint64_t id) {
  return state.tabs.read([&](const TabList& tabs) -> std::shared_ptr<TabState> {
    auto it = std::find_if(tabs.begin(), tabs.end(), [&](const auto& tab) { return tab->id == id; });
    return it == tabs.end() ? nullptr : *it;
  });
}

// The position holds only for the moment of the lookup; once the lock is released, a change to the
// list can shift it.
std::optional<std::size_t> tab_position(const AppState& state, std::uint64_t id) {
  return state.tabs.read([&](const TabList& tabs) -> std::optional<std::size_t> {
    const auto found = std::ranges::find_if(tabs, [&](const auto& each) { return each->id == id; });
    if (found == tabs.end()) return std::nullopt;
    return static_cast<std::size_t>(found - tabs.begin());
  });
}

namespace {

// The tabs showing the document, in tab order.
std::vector<std::shared_ptr<TabState>> tabs_showing(const AppState& state, const fs::path& wanted) {
  return state.tabs.read([&](const TabList& tabs) {
    std::vector<std::shared_ptr<TabState>> showing;
    for (const auto& tab : tabs)
      if (tab->md_file->read([&](const fs::path& md_file) { return md_file == wanted; })) showing.push_back(tab);
    return showing;
  });
}

}  // namespace

std::shared_ptr<TabState> tab_by_path(const AppState& state, const fs::path& path) {
  std::error_code error;
  // Done before any lock is taken, as it reads the file system. It fails for a path that does not
  // exist, for example, and the path is then compared as given.
  fs::path wanted = fs::canonical(path, error);
  if (error) wanted = path;
  auto showing = tabs_showing(state, wanted);
  return showing.empty() ? nullptr : showing.front();
}

std::shared_ptr<TabState> last_tab_by_path(const AppState& state, const fs::path& resolved) {
  auto showing = tabs_showing(state, resolved);
  return showing.empty() ? nullptr : showing.back();
}

std::optional<fs::path> last_document_dir(const AppState& state) {
  return state.tabs.read([](const TabList& tabs) -> std::optional<fs::path> {
    // Walks from the end of the list, so the document tab placed last is asked first.
    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
      fs::path md_file = (*it)->md_file->copy();
      std::error_code error;
      // Blank tabs and tabs on a folder name no document. The error_code overloads report a failed
      // check as false instead of throwing.
      if (md_file.empty() || fs::is_directory(md_file, error)) continue;
      fs::path parent = md_file.parent_path();
      // A folder that has since gone is passed over, and the search goes on with the tab before
      // it.
      if (!parent.empty() && fs::is_directory(parent, error)) return parent;
    }
    return std::nullopt;
  });
}

bool tab_is_blank(const TabState& tab) {
  return tab.md_file->read([](const fs::path& md_file) { return md_file.empty(); });
}

}  // namespace quelto
