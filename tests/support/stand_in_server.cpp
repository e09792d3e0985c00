/*
 * Serves fixed raw responses over HTTP, one connection after another on a single thread. The
 * constructor obtains socket and port before it starts the thread that uses them. A request's path
 * is counted under the mutex before its answer goes out, so a client that has its answer finds it
 * counted. Destruction raises the stop flag, joins the thread and only then closes the socket it
 * polls.
 */
#include "support/stand_in_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_listener.h"

namespace quelto::testing {

StandInServer::StandInServer(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {
  const LoopbackListener listener = listen_on_loopback("the stand-in server");
  listener_ = listener.socket;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

StandInServer::~StandInServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string StandInServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int StandInServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = seen_.find(path);
  return it == seen_.end() ? 0 : it->second;
}

void StandInServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms limit brings the loop back to stopping_ when no client comes, so that the
    // destructor's join can return.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which gives "/a".
    const std::size_t start = head.find(' ') + 1;
    const std::string path = head.substr(start, head.find(' ', start) - start);
    {
      std::lock_guard lock(mutex_);
      ++seen_[path];
    }
    auto it = answers_.find(path);
    const std::string answer = it != answers_.end() ? it->second : http_response(404, "text/plain", "none");
    for (std::size_t sent = 0; sent < answer.size();) {
      const ssize_t wrote = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
    ::shutdown(client, SHUT_WR);
    // Reading on until the peer closes keeps close() from meeting unread input, for which TCP may
    // send a reset that costs the client the end of its answer.
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(client);
  }
}

std::string http_response(int status, const std::string& content_type, const std::string& body,
                          const std::string& extra_headers) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + content_type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra_headers + "\r\n" +
         body;
}

}  // namespace quelto::testing
