#include "server/guards.h"

#include <array>
#include <fmt/format.h>

#include "server/decimal.h"
#include "server/tab_lookup.h"

namespace quelto {

namespace {

Response forbidden(std::string_view why) { return Response::text(403, std::string(why)); }

bool is_changing_method(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "DELETE" || method == "PATCH";
}

bool origin_names_loopback(std::string_view origin) {
  if (!is_visible_ascii(origin)) return false;
  auto scheme_end = origin.find("://");
  if (scheme_end == std::string_view::npos) return false;
  std::string_view authority = origin.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find('/'));
  std::string_view host;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool cookie_carries_token(const Headers& headers, std::string_view token) {
  for (std::string_view rest : headers.all("cookie")) {
    while (!rest.empty()) {
      auto end = rest.find(';');
      std::string_view pair = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      while (pair.starts_with(' ')) pair.remove_prefix(1);
      auto eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == kTokenCookie && pair.substr(eq + 1) == token)
        return true;
    }
  }
  return false;
}

bool header_carries_token(const Headers& headers, std::string_view token) {
  auto value = headers.first("x-quelto-token");
  return value && is_visible_ascii(*value) && *value == token;
}

}  // namespace

bool is_allowed_host(std::optional<std::string_view> host, std::uint16_t port) {
  if (!host) return false;
  for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"})
    if (*host == fmt::format("{}:{}", name, port)) return true;
  return false;
}

std::optional<Response> guard_origin_and_token(std::string_view token, std::string_view method,
                                               const Headers& headers) {
  if (auto origin = headers.first("origin"); origin && !origin_names_loopback(*origin))
    return forbidden("forbidden origin");
  if (is_changing_method(method) && !header_carries_token(headers, token)) return forbidden("invalid token");
  return std::nullopt;
}

bool is_public_path(std::string_view path) {
  for (std::string_view prefix : {"/_static/", "/_editjs/", "/_editorjs/"})
    if (path.starts_with(prefix)) return true;
  return path == "/_app_icon" || path == "/_i18n.js" || path == "/app.css" || path == "/welcome.js" ||
         path == "/diff.js";
}

GuardVerdict guard_request(std::string_view token, std::uint16_t port, const Request& request) {
  if (!is_allowed_host(request.headers.first("host"), port)) return {forbidden("forbidden host")};
  if (auto rejection = guard_origin_and_token(token, request.method, request.headers)) return {rejection};
  if (is_changing_method(request.method) || is_public_path(request.path)) return {};
  if (header_carries_token(request.headers, token) || cookie_carries_token(request.headers, token)) return {};
  if (request.method == "GET") {
    auto query_token = request.query.find("token");
    if (query_token != request.query.end() && query_token->second == token) return {std::nullopt, true};
  }
  return {forbidden("invalid token")};
}

std::string token_cookie(std::string_view token) {
  return fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", kTokenCookie, token);
}

bool is_tab_header_exempt(std::string_view path) {
  static constexpr std::array<std::string_view, 6> kExact = {"/",         "/_events",   "/_locate",
                                                             "/_i18n.js", "/_app_icon", "/_logo.png"};
  static constexpr std::array<std::string_view, 7> kPrefixes = {"/_img",  "/_static/", "/_editjs/", "/_editorjs/",
                                                                "/_live/", "/_ext/",    "/_tabs"};
  for (auto exact : kExact)
    if (path == exact) return true;
  for (auto prefix : kPrefixes)
    if (path.starts_with(prefix)) return true;
  return !path.starts_with("/_");
}

std::optional<Response> require_tab_header(const AppState& state, const Request& request) {
  if (is_tab_header_exempt(request.path)) return std::nullopt;
  auto value = request.headers.first("x-quelto-tab");
  if (value && is_visible_ascii(*value))
    if (auto id = parse_decimal_u64(*value); id && tab_by_id(state, *id)) return std::nullopt;
  return Response::text(400, "missing or unknown x-quelto-tab header");
}

}  // namespace quelto
