/*
 * Splits a request target into path and query and refuses it unless the path stays within its
 * folders. A target that begins with "/" is cut at the first "?", and anything else must parse as
 * an absolute http URI for this host and port. Both ways then pass the same segment check.
 */
#include "server/request_target.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "server/guards.h"
#include "strings/percent.h"

namespace quelto {

namespace {

// Splits before decoding, so "a%2F.." is one segment that decodes to "a/.." and is refused for its
// slash. The path must not be empty, as its first character is dropped unseen.
bool every_segment_is_safe(std::string_view path) {
  path.remove_prefix(1);
  for (;;) {
    const auto slash = path.find('/');
    if (!is_safe_path_segment(percent_decode(path.substr(0, slash)))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

std::optional<RequestTarget> from_origin_form(std::string_view target) {
  const auto question = target.find('?');
  RequestTarget read{std::string(target.substr(0, question)), {}};
  if (question != std::string_view::npos) read.query = std::string(target.substr(question + 1));
  return read;
}

// "http://127.0.0.1:<port>/path?query" names this server only through its authority; anything
// else would route a foreign address as one of our paths.
std::optional<RequestTarget> from_absolute_form(std::string_view target, std::uint16_t port) {
  const auto parsed = boost::urls::parse_absolute_uri(target);
  if (!parsed || parsed->scheme_id() != boost::urls::scheme::http || parsed->has_userinfo() ||
      parsed->has_fragment() || !is_allowed_host(parsed->encoded_authority(), port))
    return std::nullopt;
  std::string_view path = parsed->encoded_path();
  RequestTarget read{path.empty() ? std::string("/") : std::string(path), {}};
  if (parsed->has_query()) read.query = std::string(parsed->encoded_query());
  return read;
}

}  // namespace

bool is_safe_path_segment(std::string_view decoded) {
  // The explicit length 3 keeps the NUL in the set; without it the view would end before the NUL.
  return decoded != "." && decoded != ".." && decoded.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<RequestTarget> read_request_target(std::string_view target, std::uint16_t port) {
  auto read = target.starts_with('/') ? from_origin_form(target) : from_absolute_form(target, port);
  // The test for "/" has to come before the segment check, which relies on it.
  if (!read || !read->path.starts_with('/') || !every_segment_is_safe(read->path)) return std::nullopt;
  return read;
}

}  // namespace quelto
