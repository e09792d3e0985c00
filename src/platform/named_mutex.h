#pragma once
// Named mutexes shared by every process of the user on this machine, such as "Local\quelto-inst-2".
// A mutex is a file per name in the mutex folder, held with an exclusive flock for the life of the
// process; the system drops the lock when the process ends in any way, kill -9 included.
//
// The folder: QUELTO_PLATFORM_MUTEX_DIR, else $XDG_RUNTIME_DIR/quelto-mutex, else
// /tmp/quelto-mutex-<uid>; it must be a folder of this user that nobody else can write.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto::platform {

enum class MutexCreation {
  created,         // this call took the name; it stays taken until the process ends
  already_exists,  // another process, or an earlier call of this one, holds it
};

// Never waits. An error when the folder or the file cannot be used.
[[nodiscard]] std::expected<MutexCreation, std::string> create_named_mutex(std::string_view name);

std::filesystem::path named_mutex_folder();

// The file name standing for a mutex name: every byte outside [A-Za-z0-9._-] as %XX, so that no name
// can leave the folder or collide with another.
std::string mutex_file_name(std::string_view name);

}  // namespace quelto::platform
