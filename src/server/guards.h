#pragma once
// The checks in front of every route: the Host allow-list, the origin rule, the access token and, on
// the main router, the tab header. Each either lets a request pass or gives its complete rejection.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app_state/app_state.h"
#include "server/http_types.h"
#include "server/route_table.h"

namespace quelto {

inline constexpr std::string_view kTokenCookie = "quelto_token";

// The Host header names this server: exactly "127.0.0.1:<port>", "localhost:<port>" or "[::1]:<port>".
bool is_allowed_host(std::optional<std::string_view> host, std::uint16_t port);

// The `x-quelto-token` header or the `quelto_token` cookie holds the token.
bool carries_access_token(const Headers& headers, std::string_view token);

// The origin rule and the token rule for changing methods (POST, PUT, DELETE, PATCH, header only).
std::optional<Response> guard_origin_and_token(std::string_view token, std::string_view method,
                                               const Headers& headers);

// The whole guard of every router: one Host header and at most one Origin (else 400), the Host
// allow-list, the origin rule and the changing-method token, then, unless the matched route lets
// anyone read it, the token on every other request, from the header or the `quelto_token` cookie.
// A path that matches no route needs the token. A GET with the right `token`
// query parameter is answered 303 to the same address without it, with that cookie (HttpOnly,
// SameSite=Strict, Path=/), so that the token leaves the address bar and the history.
std::optional<Response> guard_request(std::string_view token, std::uint16_t port, const Request& request,
                                      Access access);

// The paths the catch-all route's tab rule lets through unchecked: those not under "/_" and a few
// fixed families, by plain prefix. The other routes state their own rule.
bool is_tab_header_exempt(std::string_view path);

// 400 "missing or unknown x-quelto-tab header" unless the matched route's rule (`by_path` for a path
// that matches none) lets the request through or the header names a tab.
std::optional<Response> require_tab_header(const AppState& state, const Request& request, TabRule rule);

}  // namespace quelto
