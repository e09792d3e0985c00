/*
 * Repairs the custom icon's shell icon on the calling thread, then starts a detached sync of the
 * shortcuts unless the stored marker equals the current fingerprint.
 */
#include "migration/shell_icon_startup.h"

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

#include "app_icon/custom_icon.h"
#include "app_icon/icon_files.h"
#include "app_icon/icon_locations.h"
#include "registry/shortcut_icon_sync.h"
#include "util/file_read.h"

namespace quelto {
namespace {

bool marker_is_current() {
  const std::string fingerprint = shortcut_sync_fingerprint(shortcut_icon_location(), list_shortcut_files());
  const auto marker = read_whole_file(shortcut_sync_marker_path());
  // A marker that could not be read counts as stale, so the sync runs.
  return marker && *marker == fingerprint;
}

}  // namespace

void ensure_shell_icon_and_sync() {
  if (!has_custom_app_icon()) return;
  repair_shell_icon();
  if (marker_is_current()) return;
  try {
    std::thread([] {
      // Linux allows thread names of at most 15 characters, which this one fills exactly.
      pthread_setname_np(pthread_self(), "shell-icon-sync");
      sync_shortcut_icons();
    }).detach();
  } catch (const std::system_error&) {
    // the start goes on without it; the next start tries again
  }
}

}  // namespace quelto
