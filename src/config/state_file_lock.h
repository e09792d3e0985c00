#pragma once
// The lock file beside a state file that makes read-modify-write cycles of different instances of the
// program take turns. It is never written to and never deleted.
#include <filesystem>
#include <optional>

#include "platform/file_lock.h"

namespace quelto {

// Opens (creating when missing) the lock file and polls for its exclusive lock every 5 ms for up to
// about two seconds. The handle holds the lock only when it was taken; after the deadline, or on a
// locking error other than "held elsewhere", it comes back without it and the caller goes on
// unlocked. Nothing when the file cannot be opened (for example before the folder exists).
std::optional<platform::LockFile> lock_state_file(const std::filesystem::path& lock_path);

}  // namespace quelto
