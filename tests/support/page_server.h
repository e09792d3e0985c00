#pragma once
// A tiny HTTP server on a loopback port serving fixed pages, for browser tests. It notes the target
// and the Cookie header of every request it reads; each answer closes its connection.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quelto::testing {

class PageServer {
 public:
  struct Seen {
    std::string target;
    std::string cookie;
  };

  // Pages by path, served as text/html; any other path answers 404.
  explicit PageServer(std::map<std::string, std::string> pages);
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  ~PageServer();

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<Seen> seen() const;

 private:
  void serve();
  void answer(int connection);

  std::map<std::string, std::string> pages_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

}  // namespace quelto::testing
