/*
 * Finds the tab a request names in its query, header or Referer. The first two fall back to the
 * current tab when the name is missing, malformed or unknown; the Referer lookup returns null
 * instead.
 */
#include "server/tab_lookup.h"

#include "server/decimal.h"

namespace quelto {

namespace {

std::shared_ptr<TabState> tab_named_by(const AppState& state, std::optional<std::uint64_t> id) {
  return id ? tab_by_id(state, *id) : nullptr;
}

}  // namespace

std::shared_ptr<TabState> tab_from_query(const AppState& state, const QueryMap& query) {
  auto it = query.find("tab");
  auto tab = tab_named_by(state, it == query.end() ? std::nullopt : parse_decimal_u64(it->second));
  return tab ? tab : current_tab(state);
}

std::shared_ptr<TabState> tab_from_header(const AppState& state, const Headers& headers) {
  auto value = headers.first("x-quelto-tab");
  auto tab = tab_named_by(state, value ? parse_plain_decimal_u64(*value) : std::nullopt);
  return tab ? tab : current_tab(state);
}

std::shared_ptr<TabState> tab_from_referer(const AppState& state, std::optional<std::string_view> url) {
  if (!url) return nullptr;
  // Including the ? or & keeps a name such as "mytab=" from matching. Both patterns are five
  // characters long, so "/?a=1&tab=7#x" leaves "7#x", which is then cut to "7".
  auto at = url->find("?tab=");
  if (at == std::string_view::npos) at = url->find("&tab=");
  if (at == std::string_view::npos) return nullptr;
  std::string_view value = url->substr(at + 5);
  value = value.substr(0, value.find_first_of("#&"));
  return tab_named_by(state, parse_decimal_u64(value));
}

}  // namespace quelto
