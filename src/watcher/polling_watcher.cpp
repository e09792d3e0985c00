/*
 * Finds changes by comparing snapshots of modification times. Registering a target stores its
 * first snapshot; the thread then takes a new one per interval, reports the differences and keeps
 * the new one as the next baseline. mutex_ guards both the targets and the stop flag.
 */
#include "watcher/polling_watcher.h"

#include <utility>
#include <vector>

namespace quelto {

PollingWatcher::PollingWatcher(FileEventCallback report, std::chrono::milliseconds interval)
    : report_(std::move(report)), interval_(interval), thread_([this] { run(); }) {}

PollingWatcher::~PollingWatcher() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the thread cannot miss the notification between testing the flag
    // and going to sleep.
    stopping_ = true;
  }
  stop_requested_.notify_all();
  thread_.join();
}

void PollingWatcher::watch(const std::filesystem::path& target) {
  // Files already present belong to the baseline and are not reported as created. The disk is read
  // before the lock is taken.
  auto snapshot = look_at(target);
  std::lock_guard lock(mutex_);
  targets_.insert_or_assign(target, std::move(snapshot));
}

bool PollingWatcher::unwatch(const std::filesystem::path& target) {
  std::lock_guard lock(mutex_);
  return targets_.erase(target) > 0;
}

// A missing target gives an empty snapshot rather than an error, so its later appearance is
// reported as a creation. An entry whose time cannot be read is left out, and thus looks removed
// if it was seen before.
PollingWatcher::Snapshot PollingWatcher::look_at(const std::filesystem::path& target) {
  Snapshot seen;
  std::error_code error;
  if (std::filesystem::is_directory(target, error)) {
    for (std::filesystem::directory_iterator entries(target, error), end; !error && entries != end;
         entries.increment(error)) {
      std::error_code time_error;
      const auto time = entries->last_write_time(time_error);
      if (!time_error) seen.emplace(entries->path(), time);
    }
    return seen;
  }
  if (const auto time = std::filesystem::last_write_time(target, error); !error) seen.emplace(target, time);
  return seen;
}

void PollingWatcher::compare_all() {
  std::vector<FileEvent> changes;
  {
    std::lock_guard lock(mutex_);
    for (auto& [target, before] : targets_) {
      Snapshot now = look_at(target);
      for (const auto& [path, time] : now) {
        const auto old = before.find(path);
        if (old == before.end()) {
          changes.push_back({FileEventKind::create, {path}});
        } else if (old->second != time) {
          // Any difference counts, so a file restored with an older time is reported too.
          changes.push_back({FileEventKind::modify, {path}});
        }
      }
      for (const auto& [path, time] : before) {
        if (!now.contains(path)) changes.push_back({FileEventKind::remove, {path}});
      }
      before = std::move(now);
    }
  }
  // Reported outside the lock: the callback may take a while and must not block registrations.
  for (auto& change : changes) report_(std::move(change));
}

void PollingWatcher::run() {
  std::unique_lock lock(mutex_);
  // wait_for gives false when the interval passes without a stop request, which starts the next
  // look. The lock is released around compare_all because that method takes the same mutex itself.
  while (!stop_requested_.wait_for(lock, interval_, [this] { return stopping_; })) {
    lock.unlock();
    compare_all();
    lock.lock();
  }
}

}  // namespace quelto
