#pragma once
// A web server stand-in on 127.0.0.1 for clients under test: answers each path with fixed bytes
// (status line, headers and body as given) and counts the requests it saw.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quelto::testing {

class StandInServer {
 public:
  // `answers` maps a request path to the whole raw response; other paths get a 404.
  explicit StandInServer(std::map<std::string, std::string> answers);
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;
  ~StandInServer();

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  int requests(const std::string& path) const;

 private:
  void serve();

  std::map<std::string, std::string> answers_;
  mutable std::mutex mutex_;
  std::map<std::string, int> seen_;  // guarded by mutex_
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A complete response: status, content type, body and its length; the connection closes after it.
std::string http_response(int status, const std::string& content_type, const std::string& body,
                          const std::string& extra_headers = {});

}  // namespace quelto::testing
