/*
 * Places the lock beside config.json: replacing the extension turns config.json into
 * config.json.lock in the same folder.
 */
#include "config/config_lock.h"

#include "config/paths.h"
#include "config/state_file_lock.h"

namespace quelto {

std::filesystem::path config_lock_path() {
  return config_file_path().replace_extension("json.lock");
}

std::optional<platform::LockFile> lock_config_file() { return lock_state_file(config_lock_path()); }

}  // namespace quelto
