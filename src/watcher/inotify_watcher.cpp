/*
 * Turns the kernel's inotify records into file events. A single thread sleeps in poll on two
 * descriptors, the inotify instance and an eventfd that the destructor uses to wake it. Each batch
 * read is matched with folders_ to rebuild full paths and then handed to the callback.
 * Registrations come from other threads, so folders_ is shared under mutex_.
 */
#include "watcher/inotify_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace quelto {
namespace {

// Renames count as changes of both names, as editors that save through a temporary file rename it
// over the document. Reads and closes are not asked for.
constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR;

// One bit decides the kind, creation and deletion before modification. Both halves of a rename
// become modify, and a mask with none of these bits, such as the kernel's notice that a watch was
// removed, becomes other.
FileEventKind kind_of(std::uint32_t mask) {
  if (mask & IN_CREATE) return FileEventKind::create;
  if (mask & IN_DELETE) return FileEventKind::remove;
  if (mask & (IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO)) return FileEventKind::modify;
  return FileEventKind::other;
}

}  // namespace

std::expected<std::unique_ptr<InotifyWatcher>, std::string> InotifyWatcher::create(FileEventCallback report) {
  const int inotify_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd < 0) return std::unexpected(std::string("inotify: ") + std::strerror(errno));
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    // The text is taken before close, which may overwrite errno.
    const std::string error = std::strerror(errno);
    close(inotify_fd);
    return std::unexpected("eventfd: " + error);
  }
  return std::unique_ptr<InotifyWatcher>(new InotifyWatcher(inotify_fd, wake_fd, std::move(report)));
}

// The thread starts inside the initializer list. It is safe to use the other members in run() only
// because thread_ is declared last and is therefore initialized after them.
InotifyWatcher::InotifyWatcher(int inotify_fd, int wake_fd, FileEventCallback report)
    : inotify_fd_(inotify_fd), wake_fd_(wake_fd), report_(std::move(report)), thread_([this] { run(); }) {}

InotifyWatcher::~InotifyWatcher() {
  // Adding to the eventfd counter makes it readable and ends the wait in run(). The descriptors
  // are closed only after the join, as the thread may still be using them until then.
  const std::uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
  thread_.join();
  close(wake_fd_);
  close(inotify_fd_);
}

std::expected<void, std::error_code> InotifyWatcher::watch_folder(const std::filesystem::path& folder) {
  // The kernel returns the same descriptor for a folder already watched, so a second registration
  // replaces the map entry instead of adding one. IN_ONLYDIR makes the call fail for anything but
  // a directory.
  const int watch = inotify_add_watch(inotify_fd_, folder.c_str(), kWatchedChanges);
  if (watch < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::lock_guard lock(mutex_);
  folders_.insert_or_assign(watch, folder);
  return {};
}

bool InotifyWatcher::unwatch_folder(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  // The map is keyed by descriptor, so a folder is found by a linear search, and it must be
  // spelled as it was when registered.
  const auto found = std::ranges::find_if(folders_, [&](const auto& entry) { return entry.second == folder; });
  if (found == folders_.end()) return false;
  inotify_rm_watch(inotify_fd_, found->first);
  folders_.erase(found);
  return true;
}

void InotifyWatcher::report_events(const char* bytes, std::size_t size) {
  // Events are gathered under the lock and reported after it is released, so a callback that
  // registers or drops a folder does not deadlock on mutex_.
  std::vector<FileEvent> events;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
      inotify_event header;
      std::memcpy(&header, bytes + at, sizeof header);
      const char* name = bytes + at + sizeof header;
      // Records vary in length: the name field is padded with zero bytes and len counts the
      // padding. For "a.md" with len 16, the next record starts 32 bytes on, while strnlen below
      // yields 4 characters.
      at += sizeof header + header.len;
      if (header.mask & IN_Q_OVERFLOW) continue;  // lost events: nothing names a file to act on
      const auto folder = folders_.find(header.wd);
      if (folder == folders_.end()) continue;
      // A record without a name concerns the watched folder itself.
      auto path = header.len > 0 ? folder->second / std::string(name, ::strnlen(name, header.len)) : folder->second;
      events.push_back({kind_of(header.mask), {std::move(path)}});
    }
  }
  for (auto& event : events) report_(std::move(event));
}

void InotifyWatcher::run() {
  alignas(inotify_event) char buffer[16 * 1024];
  pollfd waits[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  while (true) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      report_(std::unexpected(std::string("poll: ") + std::strerror(errno)));
      return;
    }
    // Checked before reading, so a stop request wins over events still pending.
    if (waits[1].revents != 0) return;
    const ssize_t got = read(inotify_fd_, buffer, sizeof buffer);
    if (got > 0) report_events(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace quelto
