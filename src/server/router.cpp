/*
 * Chooses the route for a request path by trying it against the patterns of the route table, and
 * hands back the bound handler with the decoded parameters. The constructor splits each pattern
 * once; bind then attaches handlers, and find splits the request path the same way, ranks the
 * patterns that match and keeps the best. Entries point into the route table and a found result
 * points into the router, so the table must outlive the router, and the router its results.
 */
#include "server/router.h"

#include <stdexcept>

#include "server/request_target.h"
#include "strings/percent.h"

namespace quelto {

namespace {

// An empty path and "/" both give one empty segment, and "/a/" gives "a" and "", so a trailing
// slash makes a different path. The views point into the caller's text.
std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.starts_with('/')) path.remove_prefix(1);
  while (true) {
    auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// How specific a matching pattern is, segment by segment: a literal beats a parameter, a parameter
// beats a catch-all. Nothing when the pattern does not match. Parameters name files and folders, so
// a segment that would leave its folder matches none.
std::optional<std::vector<int>> match_pattern(const std::vector<std::string_view>& wanted,
                                              const std::vector<std::string_view>& given,
                                              std::map<std::string, std::string>& params) {
  std::vector<int> rank;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    std::string_view segment = wanted[i];
    if (segment.starts_with('*')) {
      if (i >= given.size()) return std::nullopt;
      std::string rest;
      for (std::size_t j = i; j < given.size(); ++j) {
        // Decoding comes after the split and before the check: "%2E%2E" is tested as "..", and an
        // encoded slash does not start a new segment.
        std::string decoded = percent_decode(given[j]);
        if (!is_safe_path_segment(decoded)) return std::nullopt;
        rest.append(j == i ? "" : "/").append(decoded);
      }
      if (rest.empty()) return std::nullopt;
      params[std::string(segment.substr(1))] = std::move(rest);
      rank.push_back(2);
      return rank;
    }
    if (i >= given.size()) return std::nullopt;
    if (segment.starts_with(':')) {
      std::string decoded = percent_decode(given[i]);
      if (decoded.empty() || !is_safe_path_segment(decoded)) return std::nullopt;
      params[std::string(segment.substr(1))] = std::move(decoded);
      rank.push_back(1);
    } else if (segment == given[i]) {
      rank.push_back(0);
    } else {
      return std::nullopt;
    }
  }
  if (given.size() != wanted.size()) return std::nullopt;
  return rank;
}

// The caller must have checked that use.record is not null, as bind does. The handler has to
// accept a missing record exactly when the route's body is not required.
bool takes_the_routes_record(const RouteSpec& route, std::string_view method, const BodyUse& use) {
  const BodyCodec& body = route.body;
  return method == "POST" && body.record && *body.record == *use.record &&
         use.optional == (body.presence != BodyPresence::required);
}

}  // namespace

Router::Router(std::span<const RouteSpec> routes) {
  entries_.reserve(routes.size());
  for (const auto& route : routes) entries_.push_back({&route, split_segments(route.path), {}, {}});
}

Router::Entry* Router::entry_for(std::string_view path) {
  for (auto& entry : entries_)
    if (entry.route->path == path) return &entry;
  return nullptr;
}

void Router::bind(std::string_view method, std::string_view path, Handler handler) {
  Entry* entry = entry_for(path);
  if (!entry || !allows(entry->route->methods, method) || method == "HEAD")
    throw std::logic_error("no route " + std::string(method) + " " + std::string(path));
  if (const BodyUse& use = handler.body_use(); use.record && !takes_the_routes_record(*entry->route, method, use))
    throw std::logic_error("the handler of " + std::string(method) + " " + std::string(path) +
                           " takes another record than its route's body");
  (method == "GET" ? entry->get : entry->post) = std::move(handler);
}

Router::Match Router::find(std::string_view method, std::string_view path) const {
  const Entry* best = nullptr;
  std::vector<int> best_rank;
  std::map<std::string, std::string> best_params;
  const auto given = split_segments(path);
  for (const auto& entry : entries_) {
    // A fresh map for each entry, because a pattern that fails at a later segment may already have
    // stored parameters.
    std::map<std::string, std::string> params;
    auto rank = match_pattern(entry.segments, given, params);
    if (rank && (!best || *rank < best_rank)) {
      best = &entry;
      best_rank = std::move(*rank);
      best_params = std::move(params);
    }
  }
  if (!best) return NotFound{};
  // The method is looked at after the pattern is chosen, so a less specific route that allows it
  // is not tried.
  if (!allows(best->route->methods, method)) return MethodNotAllowed{best->route};
  const Handler& handler = method == "POST" ? best->post : best->get;
  return Found{best->route, handler ? &handler : nullptr, std::move(best_params)};
}

std::vector<std::string> Router::unbound() const {
  std::vector<std::string> missing;
  for (const auto& entry : entries_) {
    for (std::string_view method : {"GET", "POST"}) {
      const Handler& handler = method == "POST" ? entry.post : entry.get;
      if (allows(entry.route->methods, method) && !handler)
        missing.push_back(std::string(method) + " " + std::string(entry.route->path));
    }
  }
  return missing;
}

}  // namespace quelto
