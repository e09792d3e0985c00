/*
 * Helpers shared by the benchmarks: a throwaway set of user folders and a small blocking HTTP
 * client side. A caller connects, sends a request with send_all and takes answers with
 * read_answer, which calls read_more until its buffer holds one whole answer. The buffer belongs
 * to the caller and must stay with its connection, since it may hold the start of the next answer.
 */
#include "bench_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace quelto::bench {

namespace {

namespace fs = std::filesystem;

struct TemporaryFolder {
  fs::path root;
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

}  // namespace

const fs::path& temporary_user_folders() {
  // Call this before code that reads these variables; the static is built once, and its destructor
  // deletes the folder at exit.
  static const TemporaryFolder folder = [] {
    char pattern[] = "/tmp/quelto-bench-XXXXXX";
    TemporaryFolder made{mkdtemp(pattern)};
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "USERPROFILE"}) {
      fs::create_directories(made.root / name);
      setenv(name, (made.root / name).c_str(), 1);
    }
    return made;
  }();
  return folder.root;
}

UniqueFd connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return UniqueFd(-1);
  }
  const int on = 1;
  if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return UniqueFd(fd);
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the benchmark. A partial send just shortens the view.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool read_more(int fd, std::string& buffer, int timeout_ms) {
  pollfd waiting{fd, POLLIN, 0};
  // Zero means timeout, negative an error.
  if (::poll(&waiting, 1, timeout_ms) <= 0) return false;
  char chunk[1 << 16];
  const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
  if (got <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(got));
  return true;
}

std::optional<Answer> read_answer(int fd, std::string& buffer) {
  for (;;) {
    const auto head_end = buffer.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      auto length_at = buffer.find("content-length: ");
      // A match beyond head_end lies in the body and does not count. Without either spelling the
      // length is 0.
      if (length_at == std::string::npos || length_at > head_end) length_at = buffer.find("Content-Length: ");
      // "content-length: " has 16 characters.
      const std::size_t length = length_at < head_end ? std::stoul(buffer.substr(length_at + 16)) : 0;
      if (buffer.size() >= head_end + 4 + length) {
        // In "HTTP/1.1 200 OK" the status starts at index 9.
        Answer answer{static_cast<unsigned>(std::stoul(buffer.substr(9, 3))), buffer.substr(head_end + 4, length)};
        buffer.erase(0, head_end + 4 + length);
        return answer;
      }
    }
    if (!read_more(fd, buffer, 5000)) return std::nullopt;
  }
}

}  // namespace quelto::bench
