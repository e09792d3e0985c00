#pragma once
// Every route of the three routers as data: path, methods, body limit, the record its POST body
// decodes to, who may read it and its tab-header rule. The route modules bind a handler to each
// row (see router.h); the guards take their public and tab-exempt routes from the rows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "server/request_body.h"

namespace quelto {

inline constexpr std::size_t kMiB = 1024 * 1024;
inline constexpr std::size_t kDefaultBodyLimit = 2 * kMiB;
inline constexpr std::size_t kMainTableBodyLimit = 8 * kMiB;  // routes up to and including /_ext/api

enum class Methods : std::uint8_t { get = 1, post = 2, get_post = 3 };

// Whether the tab-header check applies to a route; `by_path` (the catch-all) leaves it to the path.
enum class TabRule : std::uint8_t { none, required, by_path };

// Who may use a route's non-changing methods: token holders only, or anyone (embedded assets, cached
// engine files, the editor component, the logo and the icon). Changing methods always need the token.
enum class Access : std::uint8_t { token, anyone };

// Whether a request of the route writes a document the user keeps: the exit waits for such a request
// from its head's arrival to its answer, body and all.
enum class Writes : std::uint8_t { nothing, document };

struct RouteSpec {
  Methods methods;
  std::string_view path;
  std::size_t body_limit;
  TabRule tab_rule;
  Access access = Access::token;
  BodyCodec body{};  // the POST body's record; none when `body.decode` is null
  Writes writes = Writes::nothing;
};

// The main router's routes in registration order.
std::span<const RouteSpec> main_routes();
// The welcome and settings window's routes, and the comparison window's.
std::span<const RouteSpec> welcome_routes();
std::span<const RouteSpec> diff_routes();

bool allows(Methods methods, std::string_view method);

}  // namespace quelto
