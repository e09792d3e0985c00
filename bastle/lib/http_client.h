#pragma once
// The library's HTTP client (libcurl): whole answers capped in size, or a body streamed piece by
// piece. Redirects are followed, only http and https are spoken, and Accept-Encoding is never sent,
// so byte counts are those of the resource.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bastle {

struct HttpLimits {
  std::chrono::milliseconds total{0};    // the whole exchange; 0: none
  std::chrono::milliseconds connect{0};  // 0: libcurl's default
  std::chrono::seconds stall{0};         // longest wait for the next piece; 0: none
  std::size_t max_body = 1 << 20;        // larger answers fail (declared length first, then while reading)
};

struct HttpReply {
  long status = 0;
  std::string body;
};

struct HttpFailure {
  enum class Stage { setup, request, body };  // client not built; no answer; the body not read whole
  Stage stage = Stage::request;
  std::string text;
  bool too_large = false;  // the answer outgrew `max_body` (a `body` failure)
};

[[nodiscard]] std::expected<HttpReply, HttpFailure> http_get(const std::string& url, const HttpLimits& limits);
[[nodiscard]] std::expected<HttpReply, HttpFailure> http_post_json(const std::string& url, std::string_view json,
                                                                   const HttpLimits& limits);

// What a streamed download tells its reader. Either callback stops the transfer by returning a text,
// which becomes the failure's text.
struct StreamReader {
  // Once, before any piece: the status and the declared body length (nothing when none was declared).
  std::function<std::optional<std::string>(long status, std::optional<std::uint64_t> length)> on_head;
  std::function<std::optional<std::string>(std::string_view piece)> on_piece;
};

struct StreamFailure {
  enum class Stage { setup, request, stopped, transfer };  // `stopped`: a callback's own text
  Stage stage = Stage::request;
  std::string text;
};

// Streams the body of a GET. A body that ends before its declared length is not a failure here: the
// reader compares what it counted with the length it was told.
[[nodiscard]] std::expected<void, StreamFailure> http_stream(const std::string& url, const HttpLimits& limits,
                                                             const StreamReader& reader);

}  // namespace bastle
