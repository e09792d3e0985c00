#pragma once
// The program's one HTTP download client (libcurl). Each request carries its caps: time limits, a
// body size cap checked against the declared length and again while reading, and a redirect policy.
// Only http and https are ever spoken, also after a redirect; Accept-Encoding is never sent, so byte
// counts are those of the resource. Failures come back as values that say where the request ended.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

struct HttpPolicy {
  std::chrono::milliseconds connect{0};  // 0: libcurl's default
  std::chrono::seconds stall{0};         // the answer must keep up `min_rate` over every such span; 0: no floor
  std::uint32_t min_rate = 1;            // bytes a second; the default 1 makes `stall` a read time-out
  std::chrono::milliseconds total{0};    // the whole exchange; 0: none
  std::uint64_t max_body = 1 << 20;      // a larger answer fails: its declared length first, then while reading
  long max_redirects = 10;               // 0: a redirect answer is the final answer
  bool success_only = true;              // a final status outside 2xx fails at its head, the body unread
  bool refuse_empty = false;             // an empty body fails
};

struct HttpFailure {
  enum class Kind {
    setup,               // no client: libcurl missing, or refusing an option
    request,             // no final answer: resolution, connection, TLS, time limit, a refused redirect
    status,              // the final status is outside 2xx (`success_only`)
    declared_too_large,  // the head declared more than `max_body`
    read_too_large,      // the body outgrew `max_body` while reading
    short_body,          // the body ended before its declared length
    empty_body,          // nothing came (`refuse_empty`)
    too_slow,            // the answer stayed below `min_rate` for a whole `stall`
    transfer,            // the body broke off otherwise
    stopped,             // the reader stopped the transfer; `text` is its own
  };
  Kind kind = Kind::request;
  std::string text;            // libcurl's words, the reader's text, or a plain description
  long status = 0;             // the final status, once its head was in
  std::uint64_t declared = 0;  // the declared body length, 0 when none was declared
  std::uint64_t received = 0;  // body bytes taken before the failure
};

// The final head as the reader learns it, once the status and the caps have let it through.
struct HttpHead {
  long status = 0;
  std::optional<std::uint64_t> length;  // the declared body length
};

// A body streamed to its reader. Either callback stops the transfer by returning a text.
struct HttpReader {
  std::function<std::optional<std::string>(const HttpHead& head)> on_head;
  std::function<std::optional<std::string>(std::string_view piece)> on_piece;
};

struct HttpReply {
  long status = 0;
  std::string body;
};

// One client: its requests share the policy and a kept connection, so a second file from the same
// host needs no new connection. Used from one thread at a time.
class HttpClient {
 public:
  [[nodiscard]] static std::expected<HttpClient, HttpFailure> build(const HttpPolicy& policy);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // The whole body of a GET.
  [[nodiscard]] std::expected<HttpReply, HttpFailure> get(const std::string& url);
  [[nodiscard]] std::expected<HttpReply, HttpFailure> post_json(const std::string& url, std::string_view json);
  // A GET whose body goes piece by piece to the reader; the head is answered after the transfer.
  [[nodiscard]] std::expected<HttpHead, HttpFailure> stream(const std::string& url, const HttpReader& reader);

  struct State;

 private:
  explicit HttpClient(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One request on a client of its own.
[[nodiscard]] std::expected<HttpReply, HttpFailure> http_get(const std::string& url, const HttpPolicy& policy);
[[nodiscard]] std::expected<HttpReply, HttpFailure> http_post_json(const std::string& url, std::string_view json,
                                                                   const HttpPolicy& policy);
[[nodiscard]] std::expected<HttpHead, HttpFailure> http_stream(const std::string& url, const HttpPolicy& policy,
                                                               const HttpReader& reader);

}  // namespace quelto
