#include "platform/web_view/devtools_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fmt/format.h>

#include "util/fd_write.h"

extern char** environ;

namespace quelto::platform {
namespace {

constexpr int browser_commands_fd = 3;
constexpr int browser_answers_fd = 4;

// Descriptors the child keeps must not already sit at 3 or 4, or the first dup2 would overwrite the
// second; above that range both moves are independent.
int moved_above_range(int fd) {
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return moved;
}

void close_if_open(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string exit_text(int status) {
  if (WIFEXITED(status)) return fmt::format("the browser exited with code {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return fmt::format("the browser was ended by signal {}", WTERMSIG(status));
  return "the browser ended";
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

std::expected<std::unique_ptr<DevToolsPipe>, std::string> DevToolsPipe::launch(
    const std::filesystem::path& program, const std::vector<std::string>& arguments, Handlers handlers) {
  // Commands go over a socket so that a write to a browser that died fails instead of raising SIGPIPE.
  std::array<int, 2> commands{-1, -1};
  std::array<int, 2> answers{-1, -1};
  std::array<int, 2> errors{-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands.data()) != 0 ||
      ::pipe2(answers.data(), O_CLOEXEC) != 0 || ::pipe2(errors.data(), O_CLOEXEC) != 0) {
    const auto error = last_os_error();
    for (auto* pair : {&commands, &answers, &errors})
      for (int& fd : *pair) close_if_open(fd);
    return std::unexpected(error);
  }
  int child_in = moved_above_range(commands[1]);
  int child_out = moved_above_range(answers[1]);
  int child_errors = moved_above_range(errors[1]);
  int ours_out = commands[0];
  int ours_in = answers[0];
  int ours_errors = errors[0];

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, child_errors, 2);
  posix_spawn_file_actions_adddup2(&setup.actions, child_in, browser_commands_fd);
  posix_spawn_file_actions_adddup2(&setup.actions, child_out, browser_answers_fd);
  // Sockets of the program's own servers must not live on in the browser.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, browser_answers_fd + 1);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  // Its own process group, so that a forced end reaches its helper processes too.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int failure = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  close_if_open(child_in);
  close_if_open(child_out);
  close_if_open(child_errors);
  if (failure != 0) {
    close_if_open(ours_out);
    close_if_open(ours_in);
    close_if_open(ours_errors);
    return std::unexpected(fmt::format("cannot start {}: {}", program.string(), std::strerror(failure)));
  }
  return std::unique_ptr<DevToolsPipe>(new DevToolsPipe(pid, ours_out, ours_in, ours_errors, std::move(handlers)));
}

DevToolsPipe::DevToolsPipe(pid_t pid, int to_browser, int from_browser, int browser_errors, Handlers handlers)
    : pid_(pid),
      to_browser_(to_browser),
      from_browser_(from_browser),
      browser_errors_(browser_errors),
      handlers_(std::move(handlers)) {
  reader_ = std::thread([this] { read_loop(); });
}

DevToolsPipe::~DevToolsPipe() {
  close_gracefully(std::chrono::milliseconds(0));
  if (reader_.joinable()) reader_.join();
  close_if_open(from_browser_);
  close_if_open(browser_errors_);
}

bool DevToolsPipe::send(std::string_view json) {
  std::lock_guard lock(write_mutex_);
  if (to_browser_ < 0) return false;
  std::string framed(json);
  framed.push_back('\0');
  std::string_view rest = framed;
  while (!rest.empty()) {
    const ssize_t written = ::send(to_browser_, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void DevToolsPipe::close_gracefully(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(write_mutex_);
    close_if_open(to_browser_);  // the browser also ends when its command pipe closes
  }
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (reap(false).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (reap(false).empty()) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap(true);
  }
}

// The process's end as a text once it has ended ("" while it runs); reaps it exactly once.
std::string DevToolsPipe::reap(bool wait) {
  std::lock_guard lock(exit_mutex_);
  if (reaped_) return exit_reason_;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return {};
  reaped_ = true;
  exit_reason_ = result == pid_ ? exit_text(status) : "the browser ended";  // reaped elsewhere
  return exit_reason_;
}

// Keeps what the browser wrote to its standard error; false once that stream has nothing more now
// (ended, or, once made non-blocking, empty).
bool DevToolsPipe::read_errors() {
  std::array<char, 4096> chunk;
  const ssize_t count = ::read(browser_errors_, chunk.data(), chunk.size());
  if (count < 0 && errno == EINTR) return true;
  if (count <= 0) return false;
  error_tail_.append(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
  return true;
}

void DevToolsPipe::read_loop() {
  std::string pending;
  std::array<char, 64 * 1024> chunk;
  bool errors_open = true;
  for (;;) {
    std::array<pollfd, 2> streams{pollfd{.fd = from_browser_, .events = POLLIN, .revents = 0},
                                  pollfd{.fd = errors_open ? browser_errors_ : -1, .events = POLLIN, .revents = 0}};
    if (::poll(streams.data(), streams.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (streams[1].revents != 0) errors_open = read_errors();
    if (streams[0].revents == 0) continue;
    const ssize_t count = ::read(from_browser_, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(chunk.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\0', start)) != std::string::npos; start = end + 1) {
      handlers_.on_text(pending.substr(start, end - start));
    }
    pending.erase(0, start);
  }
  // The answers pipe ends when the browser does; give it a moment to be reaped for a precise reason.
  std::string reason;
  for (int attempt = 0; attempt < 100 && (reason = reap(false)).empty(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (reason.empty()) reason = "the browser closed its DevTools pipe";
  // What it wrote before it ended is in the pipe by now; its helpers may hold the stream open longer.
  ::fcntl(browser_errors_, F_SETFL, O_NONBLOCK);
  while (errors_open && read_errors()) {
  }
  if (const std::string words = error_tail_.text(); !words.empty()) {
    reason += fmt::format("; its last error output:\n{}", words);
  }
  handlers_.on_end(reason);
}

}  // namespace quelto::platform
