#include "instance/loopback_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fmt/format.h>

#include "strings/ascii.h"

namespace quelto {

namespace {

using Clock = std::chrono::steady_clock;

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits until the socket is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

std::expected<void, LoopbackFailure> connect_loopback(int fd, std::uint16_t port, Clock::time_point deadline) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return {};
  if (errno == ECONNREFUSED) return std::unexpected(LoopbackFailure::refused);
  if (errno != EINPROGRESS) return std::unexpected(LoopbackFailure::broken);
  if (!wait_ready(fd, POLLOUT, deadline)) return std::unexpected(LoopbackFailure::timed_out);
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return std::unexpected(LoopbackFailure::broken);
  if (error == ECONNREFUSED) return std::unexpected(LoopbackFailure::refused);
  if (error != 0) return std::unexpected(LoopbackFailure::broken);
  return {};
}

std::expected<void, LoopbackFailure> send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_ready(fd, POLLOUT, deadline)) return std::unexpected(LoopbackFailure::timed_out);
    } else {
      return std::unexpected(LoopbackFailure::broken);
    }
  }
  return {};
}

// Everything the peer sends until it closes the connection (the request asks it to).
std::expected<std::string, LoopbackFailure> receive_all(int fd, Clock::time_point deadline) {
  std::string received;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return received;
    } else if (errno == EAGAIN || errno == EINTR) {
      if (!wait_ready(fd, POLLIN, deadline)) return std::unexpected(LoopbackFailure::timed_out);
    } else {
      return std::unexpected(LoopbackFailure::broken);
    }
  }
}

std::optional<std::size_t> parse_size(std::string_view text, int base) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  return value;
}

std::optional<std::string> decode_chunked(std::string_view raw) {
  std::string body;
  for (;;) {
    const auto line_end = raw.find("\r\n");
    if (line_end == std::string_view::npos) return std::nullopt;
    const auto size = parse_size(raw.substr(0, line_end), 16);
    if (!size) return std::nullopt;
    raw.remove_prefix(line_end + 2);
    if (*size == 0) return body;
    if (raw.size() < *size + 2) return std::nullopt;
    body.append(raw.substr(0, *size));
    raw.remove_prefix(*size + 2);
  }
}

std::expected<LoopbackReply, LoopbackFailure> parse_reply(std::string_view raw) {
  const auto head_end = raw.find("\r\n\r\n");
  if (head_end == std::string_view::npos || !raw.starts_with("HTTP/1.")) return std::unexpected(LoopbackFailure::broken);
  const std::string_view head = raw.substr(0, head_end);
  std::string_view rest = raw.substr(head_end + 4);
  const auto space = head.find(' ');
  if (space == std::string_view::npos) return std::unexpected(LoopbackFailure::broken);
  const auto status = parse_size(head.substr(space + 1, 3), 10);
  if (!status) return std::unexpected(LoopbackFailure::broken);

  std::optional<std::size_t> length;
  bool chunked = false;
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos) {
    const std::size_t next = head.find("\r\n", at + 2);
    const std::string_view line = head.substr(at + 2, next == std::string_view::npos ? head.npos : next - at - 2);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string name = ascii_lower(line.substr(0, colon));
      std::string_view value = line.substr(colon + 1);
      while (value.starts_with(' ')) value.remove_prefix(1);
      if (name == "content-length") length = parse_size(value, 10);
      if (name == "transfer-encoding" && ascii_lower(value).find("chunked") != std::string::npos) chunked = true;
    }
    at = next;
  }
  LoopbackReply reply{.status = static_cast<unsigned>(*status), .body = {}};
  if (chunked) {
    auto body = decode_chunked(rest);
    if (!body) return std::unexpected(LoopbackFailure::broken);
    reply.body = std::move(*body);
  } else if (length) {
    if (rest.size() < *length) return std::unexpected(LoopbackFailure::broken);
    reply.body = std::string(rest.substr(0, *length));
  } else {
    reply.body = std::string(rest);
  }
  return reply;
}

}  // namespace

bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
  }
  return true;
}

std::expected<LoopbackReply, LoopbackFailure> loopback_request(std::uint16_t port, const LoopbackRequest& request,
                                                               std::chrono::milliseconds timeout) {
  // A token that is no valid header value fails the request instead of splitting it.
  if (request.token && !is_valid_header_value(*request.token)) return std::unexpected(LoopbackFailure::broken);
  const auto deadline = Clock::now() + timeout;
  Socket socket;
  if (socket.fd() < 0) return std::unexpected(LoopbackFailure::broken);
  if (auto connected = connect_loopback(socket.fd(), port, deadline); !connected)
    return std::unexpected(connected.error());

  std::string text = fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nConnection: close\r\n", request.method,
                                 request.target, port);
  if (request.token) text += fmt::format("x-quelto-token: {}\r\n", *request.token);
  if (request.json_body) {
    text += fmt::format("Content-Type: application/json\r\nContent-Length: {}\r\n\r\n", request.json_body->size());
    text += *request.json_body;
  } else {
    text += "\r\n";
  }
  if (auto sent = send_all(socket.fd(), text, deadline); !sent) return std::unexpected(sent.error());
  auto raw = receive_all(socket.fd(), deadline);
  if (!raw) return std::unexpected(raw.error());
  return parse_reply(*raw);
}

}  // namespace quelto
