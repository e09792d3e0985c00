/*
 * Decides whether a request body may be decoded and which rejection a failure becomes.
 * `decode_body` checks the content type first and only then runs the route's codec, so a wrong
 * type gives 415 even when the text is also broken JSON. Afterwards `answers` tells whether a
 * rejection ends the request or the handler runs without a record.
 */
#include "server/request_body.h"

#include <algorithm>

#include "server/record_codec.h"
#include "strings/ascii.h"

namespace quelto {

namespace {

bool is_token_char(char c) {
  if (is_ascii_alnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Accepts name=value with a token as name and either a token or a quoted string as value. The
// length test keeps a single quote mark from counting as both the opening and the closing one.
bool is_parameter(std::string_view parameter) {
  auto eq = parameter.find('=');
  if (eq == std::string_view::npos || !is_token(trim(parameter.substr(0, eq)))) return false;
  std::string_view value = trim(parameter.substr(eq + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return true;
  return is_token(value);
}

}  // namespace

bool is_json_content_type(std::optional<std::string_view> content_type) {
  if (!content_type || !is_visible_ascii(*content_type)) return false;
  std::string_view rest = *content_type;
  auto semicolon = rest.find(';');
  std::string_view essence = trim(rest.substr(0, semicolon));
  auto slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view type = essence.substr(0, slash);
  std::string_view subtype = essence.substr(slash + 1);
  if (!is_token(type) || !is_token(subtype)) return false;
  // For "application/json; charset=utf-8" the one pass checks "charset=utf-8" and finds no further
  // semicolon. An empty parameter is tolerated, so "application/json;" passes, but a malformed one
  // refuses the whole header.
  while (semicolon != std::string_view::npos) {
    rest.remove_prefix(semicolon + 1);
    semicolon = rest.find(';');
    std::string_view parameter = trim(rest.substr(0, semicolon));
    if (!parameter.empty() && !is_parameter(parameter)) return false;
  }
  if (!ascii_iequals(type, "application")) return false;
  // The suffix needs something before it: "ld+json" has 7 characters and passes, a bare "+json"
  // has 5 and does not.
  return ascii_iequals(subtype, "json") ||
         (subtype.size() > 5 && ascii_iequals(subtype.substr(subtype.size() - 5), "+json"));
}

bool BodyCodec::answers(const BodyRejection& rejection) const {
  switch (presence) {
    case BodyPresence::required: return true;
    case BodyPresence::optional: return false;
    case BodyPresence::optional_unless_misshapen: return rejection.status == kDataErrorStatus;
  }
  // Reached only for a value outside the enumerators; it is then treated as required.
  return true;
}

BodyRejection json_body_rejection(const json::Error& error) {
  if (error.kind == json::ErrorKind::syntax) return {400, "Failed to parse the request body as JSON: " + error.text()};
  return {kDataErrorStatus, "Failed to deserialize the JSON body into the target type: " + error.text()};
}

BodyRejection wrong_content_type() { return {415, "Expected request with `Content-Type: application/json`"}; }

BodyRejection body_too_large() { return {413, "Failed to buffer the request body: length limit exceeded"}; }

BodyRejection body_unreadable(std::string_view reason) {
  return {400, "Failed to buffer the request body: " + std::string(reason)};
}

std::expected<std::any, BodyRejection> decode_body(const BodyCodec& codec, const Headers& headers,
                                                   std::string_view body) {
  if (!is_json_content_type(headers.first("content-type"))) return std::unexpected(wrong_content_type());
  // The codec must have a `decode` function; a route without a record must not get this far.
  return codec.decode(body);
}

}  // namespace quelto
