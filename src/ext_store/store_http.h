#pragma once
// The store's GET requests: the download client with a time-out for the whole exchange and
// a cap on the body, checked against the declared length and again while reading.
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

namespace quelto {

struct StoreGetLimits {
  std::chrono::milliseconds total;
  std::size_t max_body;
};

struct StoreGetFailure {
  enum class Kind { client, fetch, status, body, too_large };
  Kind kind = Kind::fetch;
  std::string text;
};

// The body of a 2xx answer.
[[nodiscard]] std::expected<std::string, StoreGetFailure> store_get(const std::string& url, const StoreGetLimits& limits);

// "client: ...", "fetch: ...", "status: ..." or "body: ..." (a body over its cap is a body failure).
std::string store_get_failure_text(const StoreGetFailure& failure);

}  // namespace quelto
