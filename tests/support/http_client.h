#pragma once
// A small HTTP/1.1 client over a plain loopback socket, for tests that must control every byte they
// send (odd Host and Origin values, Expect: 100-continue, raw bodies) and read streamed answers.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelto::testing {

struct HttpReply {
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (ASCII case ignored).
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpRequest {
  std::string method = "GET";
  std::string target = "/";
  std::string version = "HTTP/1.1";
  std::vector<std::pair<std::string, std::string>> headers;  // added after Host
  std::optional<std::string> host;                           // default "127.0.0.1:<port>"; "" sends none
  std::optional<std::string> body;                           // sent with Content-Length
  bool expect_continue = false;  // send the body only after "100 Continue"

  HttpRequest& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

class HttpConnection {
 public:
  // A receive buffer size makes the socket small, so that a peer's writes stall while we do not read.
  explicit HttpConnection(std::uint16_t port, std::optional<int> receive_buffer = std::nullopt);
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;
  ~HttpConnection();

  // Sends the request and reads its final answer (a "100 Continue" is read over). Status 0 when the
  // connection failed or closed first.
  HttpReply send(const HttpRequest& request);

  // For streamed answers: sends the request and reads only the status line and headers.
  HttpReply start(const HttpRequest& request);
  // The next complete server-sent event block (up to its blank line) of a chunked stream, or nothing
  // when none arrives in time or the stream ended.
  std::optional<std::string> next_event(std::chrono::milliseconds timeout);
  // Whether the stream ends (final chunk or close) within the time.
  bool stream_ends(std::chrono::milliseconds timeout);
  // Whether the bytes arrive within the time (as sent, chunk framing included); what is read stays
  // for next_event. One read at a time, so a peer whose write stalled on our buffer stays stalled.
  bool sees(std::string_view bytes, std::chrono::milliseconds timeout);

 private:
  std::string compose(const HttpRequest& request, bool with_body) const;
  bool write_all(std::string_view bytes);
  enum class Received { data, timeout, closed };
  Received receive(std::chrono::milliseconds timeout);
  bool fill(std::chrono::milliseconds timeout);
  std::optional<std::string> take_line(std::chrono::milliseconds timeout);
  HttpReply read_head(std::chrono::milliseconds timeout);
  bool read_body(HttpReply& reply, std::chrono::milliseconds timeout);
  bool decode_chunks();

  int fd_ = -1;
  std::uint16_t port_;
  std::string raw_;      // bytes read and not yet consumed
  std::string decoded_;  // the de-chunked stream body not yet handed out
  bool stream_done_ = false;
};

// One request on a fresh connection.
HttpReply http_send(std::uint16_t port, const HttpRequest& request);

}  // namespace quelto::testing
