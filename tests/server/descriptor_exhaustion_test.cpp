// The server when descriptors run out, in a child process under a low RLIMIT_NOFILE: it keeps its
// connections well below the limit, and when accepting fails it waits instead of spinning, then
// serves again once descriptors come back.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/route_table.h"
#include "runtime/runtime.h"
#include "support/http_client.h"
#include "support/answering_router.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::HttpConnection;
using testing::HttpRequest;

constexpr rlim_t kDescriptorLimit = 64;  // the server then takes at most 48 connections

std::string read_line(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void write_text(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The child: the server under the low limit, steered by one-letter commands. "h" takes every free
// descriptor, "r" gives them back, "c" answers the processor time used so far in microseconds.
[[noreturn]] void serve_under_low_limit(int commands, int answers) {
  const rlimit limit{kDescriptorLimit, kDescriptorLimit};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
  Runtime runtime(2, 1);
  auto server = HttpServer::start(runtime, ServerSetup{testing::answering_router(welcome_routes(), 204), "t", nullptr}, 0);
  if (!server) ::_exit(3);
  // Both loops run once while descriptors are free: under the sanitizers the first check of a virtual
  // call opens a pipe to probe memory, and with no descriptor left it reports a fault that is not there.
  std::latch ran(2);
  for (int loop = 0; loop < 2; ++loop) runtime.run_after(0ms, [&ran] { ran.count_down(); });
  ran.wait();
  write_text(answers, std::to_string((*server)->port()) + "\n");
  std::vector<int> taken;
  for (char command = 0; ::read(commands, &command, 1) == 1;) {
    if (command == 'h') {
      for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    } else if (command == 'r') {
      for (int fd : taken) ::close(fd);
      taken.clear();
    } else if (command == 'c') {
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      const auto micros = [](const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; };
      write_text(answers, std::to_string(micros(usage.ru_utime) + micros(usage.ru_stime)));
    }
    write_text(answers, "\n");
  }
  ::_exit(0);
}

class LowDescriptorLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    int to_child[2], from_child[2];
    ASSERT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      ::close(to_child[1]);  // so that the parent's close ends the command loop
      ::close(from_child[0]);
      serve_under_low_limit(to_child[0], from_child[1]);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    commands_ = to_child[1];
    answers_ = from_child[0];
    port_ = static_cast<std::uint16_t>(std::stoi(read_line(answers_)));
  }

  void TearDown() override {
    ::close(commands_);
    ::close(answers_);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }

  std::string ask(char command) {
    write_text(commands_, std::string(1, command));
    return read_line(answers_);
  }

  // The child's processor time over a second in which it should only wait.
  std::chrono::microseconds processor_time_over_a_second() {
    const long before = std::stol(ask('c'));
    std::this_thread::sleep_for(1s);
    return std::chrono::microseconds(std::stol(ask('c')) - before);
  }

  static HttpRequest public_request() {
    HttpRequest request;
    request.target = "/_static/style.css";  // public: answered at once
    return request;
  }
  static HttpRequest owner_request() {
    HttpRequest request = public_request();
    request.headers.emplace_back("x-quelto-token", "t");
    return request;
  }

  pid_t child_ = -1;
  int commands_ = -1;
  int answers_ = -1;
  std::uint16_t port_ = 0;
};

TEST_F(LowDescriptorLimit, AcceptFailuresBackOffAndServingResumes) {
  ASSERT_EQ(ask('h'), "");
  auto waiting = std::async(std::launch::async, [this] { return testing::http_send(port_, public_request()); });
  EXPECT_LT(processor_time_over_a_second(), 150ms);
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
  ASSERT_EQ(ask('r'), "");
  EXPECT_EQ(waiting.get().status, 204u);
}

TEST_F(LowDescriptorLimit, ConnectionsStopWellBelowTheLimit) {
  // Connections that showed the token are never closed to make room.
  std::vector<std::unique_ptr<HttpConnection>> open;
  for (int i = 0; i < 48; ++i) {
    open.push_back(std::make_unique<HttpConnection>(port_));
    ASSERT_EQ(open.back()->send(owner_request()).status, 204u) << "connection " << i;
  }
  HttpConnection beyond(port_);
  auto waiting = std::async(std::launch::async, [&] { return beyond.send(owner_request()); });
  EXPECT_LT(processor_time_over_a_second(), 150ms);
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
  open.pop_back();
  ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);  // a bound for a hang only
  EXPECT_EQ(waiting.get().status, 204u);
}

TEST_F(LowDescriptorLimit, IdleStrangersCannotLockTheOwnerOut) {
  // Every slot and ten more taken by sockets that send nothing, or only requests without the token.
  std::vector<std::unique_ptr<HttpConnection>> strangers;
  for (int i = 0; i < 48 + 10; ++i) {
    strangers.push_back(std::make_unique<HttpConnection>(port_));
    if (i % 2 == 0) (void)strangers.back()->send(public_request());
  }
  HttpConnection owner(port_);
  auto answered = std::async(std::launch::async, [&] { return owner.send(owner_request()); });
  ASSERT_EQ(answered.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(answered.get().status, 204u);
}

}  // namespace
}  // namespace quelto
