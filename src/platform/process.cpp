/*
 * Sends program starts to the fake or the Linux implementation, chosen anew at each call, and
 * answers questions about processes from /proc and signal 0. Those answers describe the real
 * system even on the fake platform. start_own_instance joins both halves: it takes the program
 * from own_exe_path and starts it through spawn_detached, so it is faked along with it.
 */
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/environment.h"
#include "platform/process_fake.h"
#include "platform/process_linux.h"
#include "util/file_read.h"

namespace quelto::platform {
namespace {

bool faked() { return platform_kind() == PlatformKind::fake; }

// The first element of /proc/self/cmdline: the program name as started.
std::filesystem::path started_program_name() {
  const auto command_line = read_whole_file("/proc/self/cmdline");
  if (!command_line) return {};
  return command_line->substr(0, command_line->find('\0'));
}

// A zombie has ended; only its exit status is left to collect.
// The state letter of /proc/PID/stat (R, S, D, T, t, Z, ...); nothing when it cannot be read.
std::optional<char> process_state(pid_t pid) {
  const auto stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  // The command name stands in parentheses and may contain ')' itself, so the last one ends it. In
  // "42 (a) b) S 1" the state is two places after it.
  const auto name_end = stat->rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat->size()) return std::nullopt;
  return (*stat)[name_end + 2];
}

}  // namespace

std::expected<void, std::string> spawn_detached(std::span<const std::string> argv,
                                                const EnvironmentAdditions& environment, std::string_view input) {
  return faked() ? fake_impl::spawn_detached(argv, environment, input)
                 : linux_impl::spawn_detached(argv, environment, input);
}

std::expected<CapturedRun, std::string> run_and_capture(std::span<const std::string> argv,
                                                        std::chrono::milliseconds timeout, std::string_view input) {
  return faked() ? fake_impl::run_and_capture(argv, timeout, input) : linux_impl::run_and_capture(argv, timeout, input);
}

void end_process(int code) {
  // Must come before _exit, which would leave the captured children running; the fake platform has
  // none.
  if (!faked()) linux_impl::end_running_captures();
  // _exit does not flush the C streams, so unwritten output would be lost.
  std::fflush(nullptr);
  ::_exit(code);
}

std::filesystem::path own_exe_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && !path.empty()) return path;
  return started_program_name();
}

bool pid_alive(pid_t pid) {
  // kill takes 0 and negative ids as groups or as every process, not as one process.
  if (pid <= 0) return false;
  // Signal 0 only tests for existence; EPERM means the process exists but may not be signalled.
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // An unreadable state differs from 'Z' too, so the process then counts as alive.
  return process_state(pid) != 'Z';
}

bool pid_stopped(pid_t pid) {
  const auto state = process_state(pid);
  return state == 'T' || state == 't';
}

std::expected<std::string, std::string> path_argument(const std::filesystem::path& path) {
  std::error_code error;
  // Resolves links and relative parts and fails for a missing file. A file "-x" in /tmp becomes
  // "/tmp/-x", which no longer starts with a dash.
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return std::unexpected(path.string() + ": " + error.message());
  std::string text = canonical.string();
  if (text.empty() || text.front() != '/') return std::unexpected(path.string() + ": not an absolute path");
  return text;
}

std::vector<std::string> own_arguments() {
  std::vector<std::string> arguments;
  const auto text = read_whole_file("/proc/self/cmdline");
  if (!text) return arguments;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\0');
    // Each argument ends in a NUL: "a\0\0b\0" gives "a", an empty argument and "b".
    arguments.emplace_back(rest.substr(0, end));
    // The last piece may lack its NUL; going on would wrap end + 1 to 0, remove nothing and loop
    // forever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return arguments;
}

std::expected<void, std::string> start_own_instance(std::span<const std::string> arguments,
                                                    const EnvironmentAdditions& environment) {
  std::vector<std::string> argv{own_exe_path().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawn_detached(argv, environment);
}

}  // namespace quelto::platform
