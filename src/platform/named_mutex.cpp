/*
 * Maps a mutex name to a file in a folder private to the user and tries an exclusive lock on it
 * without waiting. create_named_mutex hands the work to take_mutex, which checks the folder first,
 * then opens and locks the file while holding a guard shared by the whole process. A lock that was
 * won moves into a list that is never emptied, which keeps the name taken. The fake platform takes
 * the same real locks and journals the outcome besides.
 */
#include "platform/named_mutex.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/environment.h"
#include "platform/fake_journal.h"
#include "platform/file_lock.h"
#include "strings/ascii.h"
#include "util/fd_write.h"

namespace quelto::platform {
namespace {

// The locks this process took; never released before the process ends.
struct HeldMutexes {
  std::mutex mutex;
  std::vector<LockFile> locks;
};

HeldMutexes& held_mutexes() {
  static auto* held = new HeldMutexes;  // never destroyed: the locks must outlive every static
  return *held;
}

bool is_plain_name_byte(char c) {
  return is_ascii_alnum(c) || c == '.' || c == '_' || c == '-';
}

// Creates the folder when missing and refuses one that another user could have prepared.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  // A failure here needs no report of its own: with the parent missing, the mkdir below fails and
  // gives the reason.
  std::error_code ignored;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  // An existing entry is the normal case after the first run; the checks below decide whether it
  // can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(fmt::format("cannot create {}: {}", folder.string(), last_os_error()));
  }
  struct stat info {};
  // lstat does not follow a symbolic link, so a link under this name fails the directory test
  // whatever it points to.
  if (::lstat(folder.c_str(), &info) != 0) {
    return std::unexpected(fmt::format("cannot use {}: {}", folder.string(), last_os_error()));
  }
  // Only write permission for others matters: mode 0755 passes, 0775 is refused.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(fmt::format("refusing mutex folder {}: not a private folder of this user", folder.string()));
  }
  return {};
}

std::expected<MutexCreation, std::string> take_mutex(std::string_view name) {
  const std::filesystem::path folder = named_mutex_folder();
  if (auto ready = ensure_private_folder(folder); !ready) return std::unexpected(ready.error());
  const std::filesystem::path path = folder / mutex_file_name(name);
  HeldMutexes& held = held_mutexes();
  // Held until return, so threads try one at a time and the list is never changed by two at once.
  const std::lock_guard lock(held.mutex);
  auto file = LockFile::open(path);
  if (!file) return std::unexpected(fmt::format("cannot open {}: {}", path.string(), file.error()));
  switch (file->try_lock_exclusive()) {
    case LockFile::Attempt::taken:
      // Without this move the LockFile would be destroyed on return.
      held.locks.push_back(std::move(*file));
      return MutexCreation::created;
    case LockFile::Attempt::held_elsewhere:
      return MutexCreation::already_exists;
    case LockFile::Attempt::failed:
      break;
  }
  return std::unexpected(fmt::format("cannot lock {}: {}", path.string(), last_os_error()));
}

}  // namespace

std::filesystem::path named_mutex_folder() {
  // A variable set to an empty text counts as unset, here and below.
  if (auto chosen = env_value("QUELTO_PLATFORM_MUTEX_DIR"); chosen && !chosen->empty()) return *chosen;
  if (auto runtime = env_value("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    return std::filesystem::path(*runtime) / "quelto-mutex";
  }
  return fmt::format("/tmp/quelto-mutex-{}", ::geteuid());
}

std::string mutex_file_name(std::string_view name) {
  std::string file;
  for (const char c : name) {
    if (is_plain_name_byte(c)) {
      file += c;
    } else {
      // A backslash becomes %5C, and the percent sign itself %25, which keeps two names from
      // sharing a file. The cast keeps bytes above 0x7F from being formatted as negative numbers.
      file += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  // "." and ".." are plain bytes but not usable names.
  if (file.empty() || file == "." || file == "..") return "%" + file;
  return file;
}

std::expected<MutexCreation, std::string> create_named_mutex(std::string_view name) {
  auto result = take_mutex(name);
  if (platform_kind() == PlatformKind::fake) {
    const char* outcome = !result ? "error" : *result == MutexCreation::created ? "created" : "already_exists";
    journal("mutex", "create", {{"name", name}, {"result", outcome}});
  }
  return result;
}

}  // namespace quelto::platform
