#pragma once
// Child processes. Programs are always started from an argument list (posix_spawnp, searched on
// PATH), never through a shell, so no text is ever interpreted as a command line.
//
// Fake (QUELTO_PLATFORM=fake): nothing is started. Every start is journalled (service "process");
// a detached start succeeds unless the script answers "process.spawn:<program>" with a text, which
// becomes its error; a captured run answers "process.capture:<program>" ({"stdout": text,
// "exit_code": number}, or a text that becomes the start error) and fails to start when there is no
// answer. <program> is the final component of the first argument.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quelto::platform {

// Variables set in the child's environment on top of this process's own.
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

// Starts the program and does not wait for it. The child runs in a session of its own, gets `input`
// on its standard input (written from a helper thread, so the caller never waits for the child to
// read it), and is reaped by this process when it ends. The error says why it could not be started
// (a missing program too).
[[nodiscard]] std::expected<void, std::string> spawn_detached(std::span<const std::string> argv,
                                                              const EnvironmentAdditions& environment = {},
                                                              std::string_view input = {});

struct CapturedRun {
  int exit_code = -1;  // -1 when it did not end normally (killed at the time-out, or by a signal)
  bool timed_out = false;
  std::string output;  // standard output; standard error is discarded
};

// Runs the program with `input` on its standard input and collects its standard output. At the
// time-out the child and everything it started in its process group are killed; what arrived until
// then is kept. The error says why it could not be started.
[[nodiscard]] std::expected<CapturedRun, std::string> run_and_capture(std::span<const std::string> argv,
                                                                      std::chrono::milliseconds timeout,
                                                                      std::string_view input = {});

// Ends this process with `code`, without static destructors (other threads may still run): the
// children of run_and_capture still running (a dialog waiting for its person) are ended first, and
// the output streams flushed.
[[noreturn]] void end_process(int code);

// The running executable as the system reports it; when that fails, the program name this process
// was started with.
std::filesystem::path own_exe_path();

// True while a process with this id exists (a zombie counts as ended).
bool pid_alive(pid_t pid);
// True while the process is stopped (a signal or a debugger holds it): it makes no progress.
bool pid_stopped(pid_t pid);

// A path as an argument for another program or for this executable: absolute and canonical (the
// file must exist), so that it can never be read as an option.
[[nodiscard]] std::expected<std::string, std::string> path_argument(const std::filesystem::path& path);

// The arguments this process was started with, the program name first.
std::vector<std::string> own_arguments();

// Starts another copy of this executable, detached, with the given arguments after the program name.
// A path among them must come from path_argument, so that the copy never takes it for an option.
[[nodiscard]] std::expected<void, std::string> start_own_instance(std::span<const std::string> arguments,
                                                                  const EnvironmentAdditions& environment = {});

}  // namespace quelto::platform
