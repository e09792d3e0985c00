#pragma once
// The one set of lookups through which every handler finds its tab: the tab a request names, and
// (app_state/tab_queries.h) the lookups that need no request. Each returns a new shared reference
// that the caller may keep after every lock is released.
#include <memory>
#include <optional>
#include <string_view>

#include "app_state/app_state.h"
#include "app_state/tab_queries.h"
#include "server/http_types.h"

namespace quelto {

// The tab named by the `tab` query parameter, else the active tab.
std::shared_ptr<TabState> tab_from_query(const AppState& state, const QueryMap& query);
// The tab named by the "x-quelto-tab" header, else the active tab.
std::shared_ptr<TabState> tab_from_header(const AppState& state, const Headers& headers);
// The tab named by the `tab` parameter of a Referer URL; nothing when it names none.
std::shared_ptr<TabState> tab_from_referer(const AppState& state, std::optional<std::string_view> url);

}  // namespace quelto
