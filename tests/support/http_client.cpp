/*
 * Writes HTTP/1.1 requests as text to a loopback socket and parses what comes back. Received bytes
 * gather in raw_, and each reader cuts off only what it consumes, so bytes that arrive early wait
 * there for the next one. For chunked answers, decode_chunks moves the payload from raw_ to
 * decoded_ and sets stream_done_ at the final chunk. send reads a whole answer and can be called
 * again while the peer keeps the connection open; start stops after the head, and next_event,
 * stream_ends and sees then follow the stream.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>

namespace quelto::testing {

namespace {

// Limits each wait for more bytes, not the whole reply: take_line and read_body pass it afresh to
// every fill.
constexpr std::chrono::milliseconds kReplyTimeout{10000};

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> HttpReply::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return value;
  return std::nullopt;
}

HttpConnection::HttpConnection(std::uint16_t port, std::optional<int> receive_buffer) : port_(port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before connect, so that the small buffer already counts when the connection's window is
  // first advertised.
  if (receive_buffer) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &*receive_buffer, sizeof *receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    // -1 makes send and start return a reply with status 0, and keeps the destructor from closing
    // the descriptor twice.
    fd_ = -1;
  }
}

HttpConnection::~HttpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

std::string HttpConnection::compose(const HttpRequest& request, bool with_body) const {
  std::string text = fmt::format("{} {} {}\r\n", request.method, request.target, request.version);
  std::string host = request.host.value_or(fmt::format("127.0.0.1:{}", port_));
  if (!host.empty()) text += fmt::format("Host: {}\r\n", host);
  for (const auto& [name, value] : request.headers) text += fmt::format("{}: {}\r\n", name, value);
  if (request.body) text += fmt::format("Content-Length: {}\r\n", request.body->size());
  if (request.expect_continue) text += "Expect: 100-continue\r\n";
  text += "\r\n";
  // Without the body, the head still announces its Content-Length; send writes the body itself
  // once the 100 has come.
  if (with_body && request.body) text += *request.body;
  return text;
}

bool HttpConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into an error instead of a SIGPIPE that would end the test process.
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Makes one poll and at most one recv, so a call takes no more than 16384 bytes from the socket.
// An orderly close and a recv error both count as closed.
HttpConnection::Received HttpConnection::receive(std::chrono::milliseconds timeout) {
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0) return Received::timeout;
  char chunk[16384];
  ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
  if (got <= 0) return Received::closed;
  raw_.append(chunk, static_cast<std::size_t>(got));
  return Received::data;
}

bool HttpConnection::fill(std::chrono::milliseconds timeout) { return receive(timeout) == Received::data; }

std::optional<std::string> HttpConnection::take_line(std::chrono::milliseconds timeout) {
  for (;;) {
    // A line whose CRLF has not arrived stays in raw_, and the search is repeated after the next
    // read.
    auto end = raw_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = raw_.substr(0, end);
      raw_.erase(0, end + 2);
      return line;
    }
    if (!fill(timeout)) return std::nullopt;
  }
}

HttpReply HttpConnection::read_head(std::chrono::milliseconds timeout) {
  HttpReply reply;
  auto status_line = take_line(timeout);
  // "HTTP/1.1 200" has 12 characters and its code starts at offset 9; anything shorter is returned
  // as status 0.
  if (!status_line || status_line->size() < 12) return reply;
  reply.status = static_cast<unsigned>(std::atoi(status_line->c_str() + 9));
  while (auto line = take_line(timeout)) {
    if (line->empty()) return reply;
    auto colon = line->find(':');
    std::string value = line->substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    reply.headers.emplace_back(line->substr(0, colon), value);
  }
  // Reached when the input ends before the blank line: a head cut short counts as a failed reply,
  // even though its status was read.
  reply.status = 0;
  return reply;
}

// A Content-Length takes precedence over chunked decoding. With neither header the body stays
// empty and that is a success, so nothing waits for the connection to close.
bool HttpConnection::read_body(HttpReply& reply, std::chrono::milliseconds timeout) {
  if (auto length = reply.header("content-length")) {
    std::size_t wanted = std::stoul(*length);
    while (raw_.size() < wanted)
      if (!fill(timeout)) return false;
    reply.body = raw_.substr(0, wanted);
    raw_.erase(0, wanted);
    return true;
  }
  if (reply.header("transfer-encoding")) {
    while (!stream_done_) {
      // Decoding comes before reading, because the chunks may have arrived together with the head;
      // waiting first could time out with the whole body already in raw_.
      if (!decode_chunks() && !fill(timeout)) return false;
    }
    reply.body = std::move(decoded_);
    decoded_.clear();
    return true;
  }
  return true;
}

// Decodes as many complete chunks as raw_ holds and tells whether there was one. For
// "5\r\nhello\r\n", line_end is 1 and the size is 5, so 1 + 2 + 5 + 2 = 10 bytes must be there;
// with fewer, raw_ is left untouched for a later call.
bool HttpConnection::decode_chunks() {
  bool progressed = false;
  for (;;) {
    auto line_end = raw_.find("\r\n");
    if (line_end == std::string::npos) return progressed;
    std::size_t size = std::stoul(raw_.substr(0, line_end), nullptr, 16);
    if (raw_.size() < line_end + 2 + size + 2) return progressed;
    decoded_.append(raw_, line_end + 2, size);
    raw_.erase(0, line_end + 2 + size + 2);
    progressed = true;
    if (size == 0) {
      stream_done_ = true;
      return true;
    }
  }
}

HttpReply HttpConnection::send(const HttpRequest& request) {
  if (fd_ < 0) return {};
  if (!write_all(compose(request, !request.expect_continue))) return {};
  HttpReply reply = read_head(kReplyTimeout);
  // A final status in place of the 100 means the server answered without wanting the body, so the
  // body is not sent and that answer is returned.
  if (request.expect_continue && reply.status == 100) {
    if (request.body && !write_all(*request.body)) return {};
    reply = read_head(kReplyTimeout);
  }
  if (reply.status != 0 && !read_body(reply, kReplyTimeout)) reply.status = 0;
  // The flag belongs to the answer just read; left set, it would make the next chunked body on
  // this connection look finished at once.
  stream_done_ = false;
  return reply;
}

HttpReply HttpConnection::start(const HttpRequest& request) {
  if (fd_ < 0 || !write_all(compose(request, true))) return {};
  return read_head(kReplyTimeout);
}

std::optional<std::string> HttpConnection::next_event(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Events are cut from the decoded text, not from chunks, so one event may span several chunks
    // and one chunk may hold several events. Decoding first also hands out what is already
    // buffered without waiting.
    decode_chunks();
    auto end = decoded_.find("\n\n");
    if (end != std::string::npos) {
      std::string event = decoded_.substr(0, end + 2);
      decoded_.erase(0, end + 2);
      return event;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Checked only after the search, so events that came before the final chunk are still handed
    // out one by one.
    if (stream_done_ || left.count() <= 0 || !fill(left)) return std::nullopt;
  }
}

bool HttpConnection::stream_ends(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Decoded events stay in decoded_, where next_event can still fetch them after this call.
    decode_chunks();
    if (stream_done_) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    Received received = receive(left);
    if (received != Received::data) return received == Received::closed;
  }
}

bool HttpConnection::sees(std::string_view bytes, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Searches everything unconsumed after each read, so a match split over two reads is found.
  // Bytes that decode_chunks has already taken out of raw_ are not seen.
  while (raw_.find(bytes) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !fill(left)) return false;
  }
  return true;
}

HttpReply http_send(std::uint16_t port, const HttpRequest& request) {
  HttpConnection connection(port);
  return connection.send(request);
}

}  // namespace quelto::testing
