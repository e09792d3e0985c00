#include "ext_store/store_http.h"

#include <fmt/format.h>

#include "bastle/lib/http_client.h"

namespace quelto {

std::expected<std::string, StoreGetFailure> store_get(const std::string& url, const StoreGetLimits& limits) {
  using Kind = StoreGetFailure::Kind;
  auto reply = bastle::http_get(url, {.total = limits.total, .max_body = limits.max_body});
  if (!reply) {
    const bastle::HttpFailure& failure = reply.error();
    switch (failure.stage) {
      case bastle::HttpFailure::Stage::setup: return std::unexpected(StoreGetFailure{Kind::client, failure.text});
      case bastle::HttpFailure::Stage::request: return std::unexpected(StoreGetFailure{Kind::fetch, failure.text});
      case bastle::HttpFailure::Stage::body: break;
    }
    return std::unexpected(StoreGetFailure{failure.too_large ? Kind::too_large : Kind::body, failure.text});
  }
  if (reply->status < 200 || reply->status > 299) {
    return std::unexpected(StoreGetFailure{Kind::status, fmt::format("HTTP status {} for url ({})", reply->status, url)});
  }
  return std::move(reply->body);
}

std::string store_get_failure_text(const StoreGetFailure& failure) {
  switch (failure.kind) {
    case StoreGetFailure::Kind::client: return "client: " + failure.text;
    case StoreGetFailure::Kind::fetch: return "fetch: " + failure.text;
    case StoreGetFailure::Kind::status: return "status: " + failure.text;
    case StoreGetFailure::Kind::body:
    case StoreGetFailure::Kind::too_large: break;
  }
  return "body: " + failure.text;
}

}  // namespace quelto
