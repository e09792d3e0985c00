/*
 * Serves a fixed map of pages from one background thread, one connection and one request at a
 * time. serve accepts a client, and answer reads its head, notes the request and replies. seen_ is
 * shared with the test's thread under mutex_; pages_ needs no lock, as it is filled before the
 * thread starts and only read afterwards.
 */
#include "support/page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

#include "support/loopback_listener.h"

namespace quelto::testing {
namespace {

std::string header_value(const std::string& head, const std::string& name) {
  std::istringstream lines(head);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The colon must follow the name directly, so "Cookie" does not match a "Cookie2:" line; the
    // size check keeps that index inside the line.
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 && line[name.size()] == ':') {
      auto value = line.substr(name.size() + 1);
      return value.erase(0, value.find_first_not_of(' '));
    }
  }
  return {};
}

void send_all(int fd, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const auto count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

}  // namespace

PageServer::PageServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
  const LoopbackListener listener = listen_on_loopback("the page server");
  listener_ = listener.socket;
  port_ = listener.port;
  // Started last, since serve uses listener_ at once.
  thread_ = std::thread([this] { serve(); });
}

PageServer::~PageServer() {
  // The flag is set before the shutdown, which wakes a blocked accept with an error, so the loop
  // then sees it and ends. The descriptor is closed only after the join, while no thread can still
  // use its number.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

std::string PageServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

std::vector<PageServer::Seen> PageServer::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

void PageServer::serve() {
  while (!stopping_) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void PageServer::answer(int connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const auto count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    head.append(buffer, static_cast<std::size_t>(count));
  }
  std::istringstream first_line(head.substr(0, head.find("\r\n")));
  std::string method, target;
  first_line >> method >> target;
  {
    // Noted before the answer goes out, so a test that has its page also finds the request in
    // seen().
    std::lock_guard lock(mutex_);
    seen_.push_back({target, header_value(head, "Cookie")});
  }
  // The target is compared whole, query included: "/a?x=1" does not find a page stored as "/a".
  const auto page = pages_.find(target);
  const std::string status = page == pages_.end() ? "404 Not Found" : "200 OK";
  const std::string body = page == pages_.end() ? std::string() : page->second;
  send_all(connection, "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace quelto::testing
