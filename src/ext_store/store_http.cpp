/*
 * Wraps the general download client for the store and reduces its failure kinds to the five that
 * store code distinguishes. The client's text moves along unchanged; store_get_failure_text later
 * adds the prefix.
 */
#include "ext_store/store_http.h"

#include "http_fetch/http_fetch.h"

namespace quelto {

std::expected<std::string, StoreGetFailure> store_get(const std::string& url, const StoreGetLimits& limits) {
  using Kind = StoreGetFailure::Kind;
  auto reply = http_get(url, {.total = limits.total, .max_body = limits.max_body});
  if (reply) return std::move(reply->body);
  HttpFailure& failure = reply.error();
  switch (failure.kind) {
    case HttpFailure::Kind::setup: return std::unexpected(StoreGetFailure{Kind::client, std::move(failure.text)});
    case HttpFailure::Kind::request: return std::unexpected(StoreGetFailure{Kind::fetch, std::move(failure.text)});
    case HttpFailure::Kind::status: return std::unexpected(StoreGetFailure{Kind::status, std::move(failure.text)});
    case HttpFailure::Kind::declared_too_large:
    // Both size failures become one kind, whether the declared length or the actual reading
    // exceeded the cap.
    case HttpFailure::Kind::read_too_large: return std::unexpected(StoreGetFailure{Kind::too_large, std::move(failure.text)});
    case HttpFailure::Kind::short_body:
    case HttpFailure::Kind::empty_body:
    case HttpFailure::Kind::too_slow:
    case HttpFailure::Kind::transfer:
    // These failures leave the switch and become Kind::body below.
    case HttpFailure::Kind::stopped: break;
  }
  return std::unexpected(StoreGetFailure{Kind::body, std::move(failure.text)});
}

std::string store_get_failure_text(const StoreGetFailure& failure) {
  switch (failure.kind) {
    case StoreGetFailure::Kind::client: return "client: " + failure.text;
    case StoreGetFailure::Kind::fetch: return "fetch: " + failure.text;
    case StoreGetFailure::Kind::status: return "status: " + failure.text;
    case StoreGetFailure::Kind::body:
    // An oversized body shares the "body: " prefix, so callers that must tell it apart need the
    // kind, not the text.
    case StoreGetFailure::Kind::too_large: break;
  }
  return "body: " + failure.text;
}

}  // namespace quelto
