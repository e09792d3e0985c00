/*
 * Queues starts behind an exclusive lock by trying it every 20 ms. The winner writes its process
 * id into the file, and waiters read that id to see whether the holder is stopped and whom to name
 * when they give up.
 */
#include "instance/start_turn.h"

#include <unistd.h>

#include <charconv>
#include <string>
#include <system_error>
#include <thread>

#include "platform/process.h"
#include "util/file_read.h"

namespace quelto {

namespace {

using Clock = std::chrono::steady_clock;

// The process that holds the turn, as it wrote itself into the lock file; nothing before it did.
std::optional<pid_t> holder_of(const std::filesystem::path& lock_file) {
  const auto text = read_whole_file(lock_file, kReadLimit, FinalLink::refuse);
  if (!text) return std::nullopt;
  pid_t pid = 0;
  // Digits at the front are enough; empty text, other text, zero or a negative number gives no
  // holder.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

StartTurn StartTurn::wait(const std::filesystem::path& lock_file, TurnPatience patience,
                          const TurnWaitNotice& notice) {
  std::error_code error;
  std::filesystem::create_directories(lock_file.parent_path(), error);
  auto lock = platform::LockFile::open(lock_file);
  if (!lock) return StartTurn(std::nullopt, std::nullopt);
  const auto began = Clock::now();
  std::optional<Clock::time_point> stopped_since;
  bool told = false;
  for (;;) {
    switch (lock->try_lock_exclusive()) {
      case platform::LockFile::Attempt::taken:
        (void)lock->replace_contents(std::to_string(::getpid()));
        return StartTurn(std::move(*lock), std::nullopt);
      case platform::LockFile::Attempt::failed: return StartTurn(std::nullopt, std::nullopt);
      case platform::LockFile::Attempt::held_elsewhere: break;
    }
    const auto now = Clock::now();
    const std::optional<pid_t> holder = holder_of(lock_file);
    if (holder && platform::pid_stopped(*holder)) {
      // Counts one unbroken stop: with a 30 s limit, a holder stopped at 10 s is given up at 40 s,
      // but one that resumes at 25 s starts the count afresh.
      if (!stopped_since) stopped_since = now;
    } else {
      stopped_since.reset();
    }
    if (now - began >= patience.ceiling || (stopped_since && now - *stopped_since >= patience.stopped))
      return StartTurn(std::nullopt, holder);
    if (!told && now - began >= patience.quiet) {
      told = true;
      if (notice) notice(holder);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quelto
