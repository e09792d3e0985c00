#pragma once
// Starts that run at the same moment take turns. A file manager that opens two selected documents
// starts two processes at once: each would probe, find no instance yet and open a window of its own.
// The turn is held from the probe until this process can take a hand-off itself and show it (its
// server answers, its record names it, its window and browser are up), so the next start finds it
// and hands over, and never to a start whose browser then fails.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/file_lock.h"

namespace quelto {

// How long a start waits for the turn. The start that holds it either shows its window or fails
// within minutes (its own waits for its browser end so), and a start that dies lets go at once; so
// a start waits on while the holder runs, `stopped` at the most while the holder is stopped, and
// `ceiling` at the most in all, for a holder that got stuck some other way. The ceiling stays well
// above the holder's own longest wait for its browser (3 minutes), or a slow but sound start would be
// passed over and a document opened twice; so a wait longer than `quiet`, more than two starts at
// once ever take in turn, is told to the user instead.
struct TurnPatience {
  std::chrono::milliseconds stopped;
  std::chrono::milliseconds ceiling;
  std::chrono::milliseconds quiet;
};
inline constexpr TurnPatience kTurnPatience{
    .stopped = std::chrono::seconds(30), .ceiling = std::chrono::minutes(5), .quiet = std::chrono::seconds(2)};

// Called once, when a wait has lasted `quiet`, with the start it waits for when that is known.
using TurnWaitNotice = std::function<void(std::optional<pid_t> holder)>;

class StartTurn {
 public:
  // Waits until no other start holds the turn (an exclusive lock on `lock_file`, which names the
  // holder's process), within `patience`. Without a usable lock file there is no turn to take and
  // the start goes on at once. Whatever stands at that path and is not a regular file is set aside
  // (see LockFile::open), so nothing planted there can hold the start or be written through.
  static StartTurn wait(const std::filesystem::path& lock_file, TurnPatience patience = kTurnPatience,
                        const TurnWaitNotice& notice = {});

  bool held() const { return lock_ && lock_->holds_lock(); }
  // The start that still held the turn when this one gave up waiting: its window is not up, so it
  // must not be handed a document; this start opens its own.
  std::optional<pid_t> passed_over() const { return passed_over_; }
  // Lets the next start go; also when this object goes.
  void release() { lock_.reset(); }

 private:
  StartTurn(std::optional<platform::LockFile> lock, std::optional<pid_t> passed_over)
      : lock_(std::move(lock)), passed_over_(passed_over) {}
  std::optional<platform::LockFile> lock_;
  std::optional<pid_t> passed_over_;
};

}  // namespace quelto
