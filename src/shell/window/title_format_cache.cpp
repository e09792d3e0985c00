/*
 * Answers from a static, mutex-guarded copy of the setting while the file's stamp stays the same.
 */
#include "shell/window/title_format_cache.h"

#include <mutex>

#include "config/config_file.h"
#include "config/paths.h"
#include "util/file_stamp.h"

namespace quelto {

std::optional<std::string> cached_title_format() {
  static std::mutex mutex;
  static bool loaded = false;
  static std::optional<FileStamp> cached_stamp;  // nothing for a missing file
  static std::optional<std::string> cached_format;
  // Stamped before the load: a write in between leaves the older stamp, so the next call reads
  // again.
  const std::optional<FileStamp> now = file_stamp(config_file_path());
  std::lock_guard lock(mutex);
  // `loaded` is needed because a missing file's stamp equals the initial empty one.
  if (!loaded || cached_stamp != now) {
    cached_format = load_config().ui.title_format;
    cached_stamp = now;
    loaded = true;
  }
  return cached_format;
}

}  // namespace quelto
