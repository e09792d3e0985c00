/*
 * Starts a program with fork and execve and collects its stdout and stderr through two pipes until
 * both end or the deadline passes. The argument and environment arrays are built before the fork,
 * so the child makes only plain system calls. The child is reaped on either path, and its wait
 * status gives the exit code.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace quelto::testing {

BinaryRun run_binary(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment,
                     const std::filesystem::path& working_folder) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_text;
  for (const auto& [name, value] : environment) env_text.push_back(name + "=" + value);
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must not grow from here on, as a push_back could
  // move the strings. execve needs the closing null.
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps the pipe ends themselves out of the program; the copies dup2 makes lose the
  // flag, so descriptors 1 and 2 survive execve.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    // Comes before execve, so a relative program path is resolved from working_folder. A failure
    // shows up as exit code 127, as in a shell.
    if (::chdir(working_folder.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  BinaryRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::array<pollfd, 2> streams{{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
  std::array<std::string*, 2> targets{&run.out, &run.err};
  // A stream ends only when every write end is closed, which is why the parent has closed its own
  // copies above.
  int open_streams = 2;
  bool timed_out = false;
  while (open_streams > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    // Waits at most 200 ms, so that the deadline is checked even while the program prints nothing.
    if (::poll(streams.data(), streams.size(), 200) <= 0) continue;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(streams[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) ::close(stream.fd);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A program ended by a signal has no exit code and also gives -1.
  run.exit_code = !timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace quelto::testing
