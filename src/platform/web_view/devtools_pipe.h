#pragma once
// A browser process started with its DevTools endpoint on fds 3 (commands in) and 4 (answers out):
// NUL-separated JSON texts both ways. One reader thread hands every text it reads to `on_text` and,
// when the pipe ends, tells `on_end` how the process ended, with the last lines it wrote to its
// standard error: the only clue to a browser that gives up at its start. Both run on the reader thread.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/web_view/output_tail.h"

namespace quelto::platform {

class DevToolsPipe {
 public:
  struct Handlers {
    std::function<void(std::string)> on_text;
    std::function<void(std::string reason)> on_end;
  };

  // Starts the program with the arguments (argv, never a shell); stdin and stdout go to /dev/null,
  // stderr is read and only its tail kept.
  [[nodiscard]] static std::expected<std::unique_ptr<DevToolsPipe>, std::string> launch(
      const std::filesystem::path& program, const std::vector<std::string>& arguments, Handlers handlers);

  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;
  // Ends the process (after `close_gracefully` or at once) and joins the reader.
  ~DevToolsPipe();

  // Sends one JSON text; false when the browser is gone.
  bool send(std::string_view json);

  // Closes our end of the command pipe, waits for the process to end for up to `grace`, then kills it.
  void close_gracefully(std::chrono::milliseconds grace);

  pid_t pid() const { return pid_; }

 private:
  DevToolsPipe(pid_t pid, int to_browser, int from_browser, int browser_errors, Handlers handlers);
  void read_loop();
  bool read_errors();
  std::string reap(bool wait);

  static constexpr std::size_t error_tail_bytes = 4096;

  pid_t pid_;
  std::mutex write_mutex_;
  int to_browser_;
  int from_browser_;
  int browser_errors_;
  OutputTail error_tail_{error_tail_bytes};
  Handlers handlers_;
  std::mutex exit_mutex_;
  bool reaped_ = false;
  std::string exit_reason_;
  std::thread reader_;
};

}  // namespace quelto::platform
