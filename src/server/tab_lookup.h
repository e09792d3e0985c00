#pragma once
// The one set of lookups through which every handler finds its tab, and the small helpers around them.
// Each returns a new shared reference that the caller may keep after every lock is released.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app_state/app_state.h"
#include "server/http_types.h"

namespace quelto {

// The active tab: the active index clamped to the last tab. The list must not be empty.
std::shared_ptr<TabState> current_tab(const AppState& state);
bool is_current_tab(const AppState& state, const TabState& tab);
std::shared_ptr<TabState> tab_by_id(const AppState& state, std::uint64_t id);
// The first tab showing that document; the path is made canonical first when it can be.
std::shared_ptr<TabState> tab_by_path(const AppState& state, const std::filesystem::path& path);
// The tab named by the `tab` query parameter, else the active tab.
std::shared_ptr<TabState> tab_from_query(const AppState& state, const QueryMap& query);
// The tab named by the "x-quelto-tab" header, else the active tab.
std::shared_ptr<TabState> tab_from_header(const AppState& state, const Headers& headers);
// The tab named by the `tab` parameter of a Referer URL; nothing when it names none.
std::shared_ptr<TabState> tab_from_referer(const AppState& state, std::optional<std::string_view> url);
// The folder of the most recently placed document tab that still has one.
std::optional<std::filesystem::path> last_document_dir(const AppState& state);
bool tab_is_blank(const TabState& tab);

}  // namespace quelto
