#pragma once
// Lookups over the tab list that need no request. Each returns a new shared reference that the caller
// may keep after every lock is released.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app_state/app_state.h"

namespace quelto {

// The active tab: the active index clamped to the last tab. The list must not be empty.
std::shared_ptr<TabState> current_tab(const AppState& state);
bool is_current_tab(const AppState& state, const TabState& tab);
std::shared_ptr<TabState> tab_by_id(const AppState& state, std::uint64_t id);
// The tab's place in the list, or nothing when no tab has that id.
std::optional<std::size_t> tab_position(const AppState& state, std::uint64_t id);
// The first tab showing that document; the path is made canonical first when it can be.
std::shared_ptr<TabState> tab_by_path(const AppState& state, const std::filesystem::path& path);
// The last tab showing that document (a restored session may hold it twice); the path is taken as
// already canonical, as tabs hold it.
std::shared_ptr<TabState> last_tab_by_path(const AppState& state, const std::filesystem::path& resolved);
// The folder of the most recently placed document tab that still has one.
std::optional<std::filesystem::path> last_document_dir(const AppState& state);
bool tab_is_blank(const TabState& tab);

}  // namespace quelto
