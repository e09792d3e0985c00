/*
 * Decides from a request's method, path, query and headers whether it may go on, before its body
 * is read. Each guard returns either nothing, meaning go on, or the finished response the caller
 * sends in its place. The HTTP server calls guard_request first, which runs the host, origin and
 * token checks in that order, and then, where it has tab state, require_tab_header. Nothing is
 * remembered between calls: token, port and tab state are handed in.
 */
#include "server/guards.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <array>
#include <fmt/format.h>

#include "server/decimal.h"
#include "server/query.h"
#include "server/tab_lookup.h"

namespace quelto {

namespace {

Response forbidden(std::string_view why) { return Response::text(403, std::string(why)); }

bool is_changing_method(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "DELETE" || method == "PATCH";
}

// An origin is exactly scheme://host[:port]: a user part, a path or a query would let a foreign
// host pass behind a loopback name ("http://localhost:1@evil.com").
bool origin_names_loopback(std::string_view origin) {
  if (!is_visible_ascii(origin)) return false;
  // An absolute URI needs a scheme, so the literal origin "null", which browsers send for
  // sandboxed pages, fails to parse and is refused.
  const auto parsed = boost::urls::parse_absolute_uri(origin);
  if (!parsed || !parsed->has_authority() || parsed->has_userinfo() || !parsed->encoded_path().empty() ||
      parsed->has_query() || parsed->has_fragment())
    return false;
  if (parsed->has_port()) {
    const auto port = parse_plain_decimal_u64(parsed->port());
    if (!port || *port > 65535) return false;
  }
  // The encoded host keeps the brackets of an IPv6 address and the spelling as sent, so "[::1]"
  // matches while "LOCALHOST" does not.
  const std::string_view host = parsed->encoded_host();
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool cookie_carries_token(const Headers& headers, std::string_view token) {
  for (std::string_view rest : headers.all("cookie")) {
    while (!rest.empty()) {
      auto end = rest.find(';');
      std::string_view pair = rest.substr(0, end);
      // Without the npos case, end + 1 would wrap to 0 and the last pair would be scanned for
      // ever.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      while (pair.starts_with(' ')) pair.remove_prefix(1);
      auto eq = pair.find('=');
      // The value is everything after the first '='. A pair with the right name but another value
      // does not end the search, so a stale cookie cannot hide a valid one behind it.
      if (eq != std::string_view::npos && pair.substr(0, eq) == kTokenCookie && pair.substr(eq + 1) == token)
        return true;
    }
  }
  return false;
}

// Changing methods accept this proof alone: a browser attaches cookies by itself, but a custom
// header has to be set by the calling code.
bool header_carries_token(const Headers& headers, std::string_view token) {
  auto value = headers.first("x-quelto-token");
  return value && is_visible_ascii(*value) && *value == token;
}

std::string token_cookie(std::string_view token) {
  return fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", kTokenCookie, token);
}

// The same address with every `token` pair taken out of the query, the other pairs as sent.
std::string address_without_token(const Request& request) {
  std::string_view query = request.raw_query;
  std::string kept;
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // Parsed by the same function that filled request.query, so a name counts as `token` here just
    // as it does in guard_request; a pair missed here would redirect again and again.
    // "a=1&token=T&b=2" becomes "a=1&b=2".
    if (pair.empty() || parse_query(pair).contains("token")) continue;
    kept.append(kept.empty() ? "" : "&").append(pair);
  }
  return kept.empty() ? request.path : request.path + "?" + kept;
}

Response redirect_without_token(const Request& request, std::string_view token) {
  Response response = Response::empty(303);
  response.headers.add("location", address_without_token(request));
  response.headers.add("set-cookie", token_cookie(token));
  // The response carries the token in its cookie, so no cache may keep it.
  response.headers.add("cache-control", "no-store");
  return response;
}

}  // namespace

// The HTTP server also uses this to decide which connections may no longer be closed to make room,
// so a change here reaches beyond the guards.
bool carries_access_token(const Headers& headers, std::string_view token) {
  return header_carries_token(headers, token) || cookie_carries_token(headers, token);
}

bool is_allowed_host(std::optional<std::string_view> host, std::uint16_t port) {
  if (!host) return false;
  for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"})
    if (*host == fmt::format("{}:{}", name, port)) return true;
  return false;
}

std::optional<Response> guard_origin_and_token(std::string_view token, std::string_view method,
                                               const Headers& headers) {
  // A missing Origin passes, since clients other than browsers, and browsers on many plain GETs,
  // send none.
  if (auto origin = headers.first("origin"); origin && !origin_names_loopback(*origin))
    return forbidden("forbidden origin");
  if (is_changing_method(method) && !header_carries_token(headers, token)) return forbidden("invalid token");
  return std::nullopt;
}

std::optional<Response> guard_request(std::string_view token, std::uint16_t port, const Request& request,
                                      Access access) {
  const Headers& headers = request.headers;
  // The checks below read only the first value of each header, so a second one would go
  // unexamined.
  if (headers.all("host").size() > 1) return Response::text(400, "duplicate host header");
  if (headers.all("origin").size() > 1) return Response::text(400, "duplicate origin header");
  if (!is_allowed_host(headers.first("host"), port)) return forbidden("forbidden host");
  if (auto rejection = guard_origin_and_token(token, request.method, headers)) return rejection;
  if (request.method == "GET") {
    auto query_token = request.query.find("token");
    // Comes before the access rule, so the token leaves the address even on routes open to anyone.
    // A wrong token is no error here; the request is judged by its header or cookie below.
    if (query_token != request.query.end() && query_token->second == token) return redirect_without_token(request, token);
  }
  // A changing method has already shown its header token in guard_origin_and_token.
  if (is_changing_method(request.method) || access == Access::anyone) return std::nullopt;
  if (carries_access_token(headers, token)) return std::nullopt;
  return forbidden("invalid token");
}

bool is_tab_header_exempt(std::string_view path) {
  static constexpr std::array<std::string_view, 6> kExact = {"/",         "/_events",   "/_locate",
                                                             "/_i18n.js", "/_app_icon", "/_logo.png"};
  // Entries without a closing slash match longer names too: "/_tabs" covers "/_tabs/x".
  // "/_versions/list" is in neither table and starts with "/_", so it is not exempt.
  static constexpr std::array<std::string_view, 8> kPrefixes = {"/_img",  "/_static/", "/_editjs/", "/_editorjs/",
                                                                "/_live/", "/_ext/",    "/_tabs",    "/_page/"};
  for (auto exact : kExact)
    if (path == exact) return true;
  for (auto prefix : kPrefixes)
    if (path.starts_with(prefix)) return true;
  return !path.starts_with("/_");
}

std::optional<Response> require_tab_header(const AppState& state, const Request& request, TabRule rule) {
  if (rule == TabRule::none || (rule == TabRule::by_path && is_tab_header_exempt(request.path))) return std::nullopt;
  auto value = request.headers.first("x-quelto-tab");
  if (value && is_visible_ascii(*value))
    if (auto id = parse_plain_decimal_u64(*value); id && tab_by_id(state, *id)) return std::nullopt;
  return Response::text(400, "missing or unknown x-quelto-tab header");
}

}  // namespace quelto
