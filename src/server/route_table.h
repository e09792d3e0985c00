#pragma once
// Every route of the three routers as data: path, methods, owner, body limit and tab-header rule.
// Handlers are bound to these rows by the route modules (see router.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quelto {

inline constexpr std::size_t kMiB = 1024 * 1024;
inline constexpr std::size_t kDefaultBodyLimit = 2 * kMiB;
inline constexpr std::size_t kMainTableBodyLimit = 8 * kMiB;  // routes up to and including /_ext/api

enum class Methods : std::uint8_t { get = 1, post = 2, get_post = 3 };

// Whether the tab-header check applies, as the table states it; the check itself decides by path.
enum class TabRule : std::uint8_t { none, required, by_path };

struct RouteSpec {
  Methods methods;
  std::string_view path;
  std::uint8_t owner;  // the subsystem whose module binds the handler
  std::size_t body_limit;
  TabRule tab_rule;
};

// The main router's routes in registration order.
std::span<const RouteSpec> main_routes();
// The welcome and settings window's routes, and the comparison window's.
std::span<const RouteSpec> welcome_routes();
std::span<const RouteSpec> diff_routes();

bool allows(Methods methods, std::string_view method);

}  // namespace quelto
