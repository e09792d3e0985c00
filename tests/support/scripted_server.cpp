/*
 * Runs an HTTP server on a loopback port whose answers come from a script function. serve accepts
 * clients and gives each a detached thread, where answer reads a request, records it in seen_
 * under mutex_, asks the script and sends its reply, again and again while replies keep the
 * connection open. The script can therefore run on several threads at once. answering_ counts
 * these threads, so that the destructor can wait for them before the members go away.
 */
#include "support/scripted_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/loopback_listener.h"

namespace quelto::testing {

namespace {

bool send_all(int client, const char* data, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    const ssize_t wrote = ::send(client, data + sent, size - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

std::size_t content_length(const std::string& head) {
  std::string lower = head;
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The leading CRLF keeps names that merely end the same way, such as "X-Content-Length", from
  // matching. The searched text is 17 characters long, so the number is read from just behind the
  // colon; a missing header means 0.
  const std::size_t at = lower.find("\r\ncontent-length:");
  return at == std::string::npos ? 0 : std::strtoull(lower.c_str() + at + 17, nullptr, 10);
}

// Whether a head came before the client closed; the body is read up to its declared length.
bool read_request(int client, ScriptedRequest& request) {
  std::string received;
  char buffer[65536];
  std::size_t head_end = std::string::npos;
  while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string head = received.substr(0, head_end);
  request.method = head.substr(0, head.find(' '));
  const std::size_t start = head.find(' ') + 1;
  // In "GET /a HTTP/1.1" start is 4 and the next space is at 6, which gives the 2 characters "/a".
  request.path = head.substr(start, head.find(' ', start) - start);
  // Reads do not stop at the blank line, so part of the body may be here already: with 10 bytes
  // declared and 4 received, the loop below waits for 6 more.
  request.body = received.substr(head_end + 4);
  const std::size_t length = content_length(head);
  while (request.body.size() < length) {
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    // A client that closes early still counts as a request, with the shorter body.
    if (got <= 0) break;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Whether the connection is still open after the answer. A trickle ends early when the server stops.
bool send_answer(int client, const ScriptedAnswer& reply, const std::atomic<bool>& stopping) {
  bool open = send_all(client, reply.bytes.data(), reply.bytes.size());
  if (open && reply.pace.count() > 0) {
    for (std::uint64_t sent = 0; open && !stopping && sent < reply.filler_bytes; sent += reply.filler.size()) {
      // The pause comes before each filler and the flag is checked between them, so a stopping
      // server waits for about one pause, not for the whole trickle.
      std::this_thread::sleep_for(reply.pace);
      open = send_all(client, reply.filler.data(), reply.filler.size());
    }
    return open;
  }
  if (open && reply.filler_bytes > 0) {
    std::string block;
    while (block.size() < 65536) block += reply.filler;
    // Cut to a whole number of fillers, so that blocks sent back to back continue the pattern: a
    // filler of 10 bytes gives a block of 65530.
    block.resize(65536 - 65536 % reply.filler.size());
    for (std::uint64_t left = reply.filler_bytes; open && left > 0;) {
      // The last piece is shortened, so exactly filler_bytes go out.
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      open = send_all(client, block.data(), piece);
      left -= piece;
    }
  }
  return open;
}

}  // namespace

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
  const LoopbackListener listener = listen_on_loopback("the scripted server");
  listener_ = listener.socket;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  // Joined first, so that no new connection can raise answering_ while the loop below waits for it
  // to reach 0.
  thread_.join();
  while (answering_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::close(listener_);
}

std::string ScriptedServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ScriptedRequest> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

int ScriptedServer::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::ranges::count_if(seen_, [&](const ScriptedRequest& r) { return r.path == path; }));
}

void ScriptedServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms limit lets the loop notice stopping_ without a client having to connect.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    // One thread per connection: a client may hold one open (a download) while another asks.
    ++answering_;
    // The count is raised before the thread exists, so the destructor cannot read 0 while one is
    // about to start.
    std::thread([this, client] {
      answer(client);
      --answering_;
    }).detach();
  }
}

void ScriptedServer::answer(int client) {
  for (bool first = true;; first = false) {
    ScriptedRequest request;
    // On a fresh connection a failed read still goes on, so the request is recorded and put to the
    // script with whatever fields it has.
    if (!read_request(client, request) && !first) break;  // the client closed the kept connection
    {
      // Recorded before the script runs and the reply leaves, so a client that has its answer is
      // already counted.
      std::lock_guard lock(mutex_);
      seen_.push_back(request);
    }
    const ScriptedAnswer reply = script_(request);
    if (!send_answer(client, reply, stopping_) || !reply.keep_open) break;
  }
  ::shutdown(client, SHUT_WR);
  // Reads on until the client closes, because closing a socket with unread input can reset the
  // connection and cost the client the end of its answer. The server's destructor waits for this
  // too, so clients have to close their side first.
  char buffer[4096];
  while (::recv(client, buffer, sizeof buffer, 0) > 0) {
  }
  ::close(client);
}

}  // namespace quelto::testing
