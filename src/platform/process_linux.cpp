#include "platform/process_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <set>
#include <cerrno>
#include <thread>
#include <system_error>

#include "util/fd_write.h"

extern char** environ;

namespace quelto::platform::linux_impl {
namespace {

using Clock = std::chrono::steady_clock;

// The captured children still running (a dialog waiting for its person among them), by the id of
// each one's process group: the program's end ends them.
std::mutex running_mutex;
std::set<pid_t> running_captures;  // guarded by running_mutex

// Output beyond this is read and dropped, so a runaway child cannot exhaust memory.
constexpr std::size_t kMaxCapturedBytes = 64u << 20;

// A null-terminated array of pointers into strings that outlive it.
std::vector<char*> c_strings(std::span<const std::string> texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// This process's environment with the additions replacing variables of the same name.
std::vector<std::string> child_environment(const EnvironmentAdditions& additions) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [added, value] : additions) replaced = replaced || added == name;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
  return entries;
}

std::string start_error(std::span<const std::string> argv, int error) {
  return fmt::format("cannot start {}: {}", argv.front(), std::generic_category().message(error));
}

// The spawn attributes and file actions of one start, released together.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    // Our own ignored SIGPIPE must not be inherited: the child expects the default.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  void set_flags(short extra) {
    posix_spawnattr_setflags(&attributes_, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extra));
  }
  void null_device(int fd, int flags) { posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0); }
  void dup_to(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }

  // The child's id, or the error number of a failed start.
  std::expected<pid_t, int> spawn(std::span<const std::string> argv, const EnvironmentAdditions& additions) {
    const std::vector<std::string> environment = child_environment(additions);
    std::vector<char*> arguments = c_strings(argv);
    std::vector<char*> variables = c_strings(environment);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv.front().c_str(), &actions_, &attributes_, arguments.data(), variables.data());
    if (error != 0) return std::unexpected(error);
    return pid;
  }

 private:
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
};

// A captured child, started and listed in one step under the lock: the program's end, which ends
// the listed ones under the same lock, never misses a child that has started.
class RunningCapture {
 public:
  RunningCapture(SpawnSetup& setup, std::span<const std::string> argv) {
    std::lock_guard hold(running_mutex);
    pid_ = setup.spawn(argv, {});
    if (pid_) running_captures.insert(*pid_);
  }
  RunningCapture(const RunningCapture&) = delete;
  RunningCapture& operator=(const RunningCapture&) = delete;
  ~RunningCapture() {
    if (!pid_) return;
    std::lock_guard hold(running_mutex);
    running_captures.erase(*pid_);
  }
  // Listed until this object goes, after the child is collected, so its id is never another's.
  const std::expected<pid_t, int>& pid() const { return pid_; }

 private:
  std::expected<pid_t, int> pid_;
};

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

std::expected<Pipe, std::string> make_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected("pipe: " + last_os_error());
  return Pipe{ends[0], ends[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int wait_exit_code(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SIGPIPE is held back while writing to a child that may have closed its input, and a pending one
// is consumed, so a write to a closed pipe is only an EPIPE error and never ends this process.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;
  ~SigpipeHeld() {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    const timespec no_wait{};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_{};
};

// Feeds the input and drains the output until the output ends or the deadline passes. False when the
// deadline passed first.
bool exchange(int& input_fd, std::string_view input, int output_fd, std::string& output, Clock::time_point deadline) {
  const SigpipeHeld held;
  std::array<char, 65536> buffer{};
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    std::array<pollfd, 2> watched{{{output_fd, POLLIN, 0}, {input_fd, POLLOUT, 0}}};
    const nfds_t count = input_fd >= 0 ? 2 : 1;
    const int ready = ::poll(watched.data(), count, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (count == 2 && watched[1].revents != 0) {
      const ssize_t written = ::write(input_fd, input.data(), input.size());
      if (written > 0) input.remove_prefix(static_cast<std::size_t>(written));
      if ((written < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) close_fd(input_fd);
    }
    if (watched[0].revents != 0) {
      const ssize_t got = ::read(output_fd, buffer.data(), buffer.size());
      if (got == 0) return true;
      if (got < 0 && errno != EAGAIN && errno != EINTR) return true;
      if (got > 0 && output.size() < kMaxCapturedBytes) {
        output.append(buffer.data(), std::min(static_cast<std::size_t>(got), kMaxCapturedBytes - output.size()));
      }
    }
  }
}

// Waits for the child until the deadline; false when it is still running then.
bool wait_until(pid_t pid, Clock::time_point deadline, int& exit_code) {
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    if (done < 0 && errno != EINTR) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::expected<void, std::string> spawn_detached(std::span<const std::string> argv,
                                                const EnvironmentAdditions& environment, std::string_view input) {
  if (argv.empty()) return std::unexpected("no program to start");
  Pipe input_pipe;
  if (!input.empty()) {
    auto made = make_pipe();
    if (!made) return std::unexpected(made.error());
    input_pipe = *made;
  }
  SpawnSetup setup;
  setup.set_flags(POSIX_SPAWN_SETSID);
  if (input.empty()) {
    setup.null_device(0, O_RDONLY);
  } else {
    setup.dup_to(input_pipe.read_end, 0);
  }
  setup.null_device(1, O_WRONLY);
  setup.null_device(2, O_WRONLY);
  const auto pid = setup.spawn(argv, environment);
  close_fd(input_pipe.read_end);
  if (!pid) {
    close_fd(input_pipe.write_end);
    return std::unexpected(start_error(argv, pid.error()));
  }
  std::thread([child = *pid, fd = input_pipe.write_end, bytes = std::string(input)]() mutable {
    if (fd >= 0) {
      const SigpipeHeld held;
      (void)write_all(fd, bytes);
      close_fd(fd);
    }
    wait_exit_code(child);
  }).detach();
  return {};
}

std::expected<CapturedRun, std::string> run_and_capture(std::span<const std::string> argv,
                                                        std::chrono::milliseconds timeout, std::string_view input) {
  if (argv.empty()) return std::unexpected("no program to start");
  auto output_pipe = make_pipe();
  if (!output_pipe) return std::unexpected(output_pipe.error());
  auto input_pipe = make_pipe();
  if (!input_pipe) {
    close_fd(output_pipe->read_end);
    close_fd(output_pipe->write_end);
    return std::unexpected(input_pipe.error());
  }
  SpawnSetup setup;
  setup.set_flags(POSIX_SPAWN_SETPGROUP);  // group 0: its own, so a time-out can end its children too
  setup.dup_to(input_pipe->read_end, 0);
  setup.dup_to(output_pipe->write_end, 1);
  setup.null_device(2, O_WRONLY);
  const RunningCapture running(setup, argv);
  const auto& pid = running.pid();
  close_fd(input_pipe->read_end);
  close_fd(output_pipe->write_end);
  if (!pid) {
    close_fd(input_pipe->write_end);
    close_fd(output_pipe->read_end);
    return std::unexpected(start_error(argv, pid.error()));
  }
  if (input.empty()) close_fd(input_pipe->write_end);
  if (input_pipe->write_end >= 0) ::fcntl(input_pipe->write_end, F_SETFL, O_NONBLOCK);

  const Clock::time_point deadline = Clock::now() + timeout;
  CapturedRun run;
  const bool drained = exchange(input_pipe->write_end, input, output_pipe->read_end, run.output, deadline);
  close_fd(input_pipe->write_end);
  close_fd(output_pipe->read_end);
  if (!drained || !wait_until(*pid, deadline, run.exit_code)) {
    ::kill(-*pid, SIGKILL);
    wait_exit_code(*pid);
    run.timed_out = true;
    run.exit_code = -1;
  }
  return run;
}

void end_running_captures() {
  std::lock_guard hold(running_mutex);
  for (pid_t group : running_captures) ::kill(-group, SIGTERM);
}

}  // namespace quelto::platform::linux_impl
