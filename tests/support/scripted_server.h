#pragma once
// A stand-in service on 127.0.0.1 whose answers a test computes per request: it sees the method,
// path and body (POST bodies captured), and can answer with any raw bytes, a body cut short of its
// declared length included.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quelto::testing {

struct ScriptedRequest {
  std::string method;
  std::string path;
  std::string body;
};

struct ScriptedAnswer {
  std::string bytes;                 // status line, headers and (start of the) body, sent as they are
  std::uint64_t filler_bytes = 0;    // then this many bytes of `filler`, repeated, streamed
  std::string filler = std::string(1, 'x');
  std::chrono::milliseconds pace{0};  // when set, one `filler` this far apart: a trickle
  bool keep_open = false;            // then wait on the same connection for the next request
};

class ScriptedServer {
 public:
  using Script = std::function<ScriptedAnswer(const ScriptedRequest&)>;

  explicit ScriptedServer(Script script);
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer();

  std::string url(const std::string& path = {}) const;
  // Every request seen so far, in order.
  std::vector<ScriptedRequest> requests() const;
  int count(const std::string& path) const;
  int connections() const { return connections_.load(); }

 private:
  void serve();
  void answer(int client);

  Script script_;
  mutable std::mutex mutex_;
  std::vector<ScriptedRequest> seen_;  // guarded by mutex_
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> answering_{0};  // connections still being answered
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace quelto::testing
