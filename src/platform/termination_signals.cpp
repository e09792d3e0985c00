#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace quelto::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// The write end of the pipe the handler tells the listening thread through (a write is all a signal
// handler may safely do).
int signal_pipe_write = -1;

void on_signal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(signal_pipe_write, &byte, 1);
  errno = saved;
}

void set_handler(void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

std::expected<void, std::string> listen_for_termination_signals(std::function<void()> on_request) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(std::string("cannot listen for signals: ") + std::strerror(errno));
  signal_pipe_write = ends[1];
  std::thread([read_end = ends[0], request = std::move(on_request)] {
    char byte = 0;
    while (::read(read_end, &byte, 1) < 0 && errno == EINTR) {
    }
    set_handler(SIG_DFL);
    request();
  }).detach();
  set_handler(on_signal);
  return {};
}

}  // namespace quelto::platform
