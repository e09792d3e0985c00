#include "shell/window/exit_app.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>

#include "config/config_transaction.h"
#include "config/paths.h"
#include "instance/instance_record.h"
#include "library/library_store.h"
#include "platform/process.h"
#include "shell/window/main_window.h"
#include "shell/window/window_placement.h"
#include "util/document_writes.h"
#include "version_store/recording_hooks.h"
#include "version_store/recording_queue.h"

namespace quelto {

void exit_app(const platform::Window& window, const std::filesystem::path& document) {
  if (auto saved = update_config([&](AppConfig& config) { store_window_placement(placement_of(window), config); });
      !saved)
    fmt::print(stderr, "quelto: cannot save the window placement: {}\n", saved.error());
  // A save that reached the server is finished first: its page was told the text is being written.
  wait_for_document_writes();
  // The close version joins the recordings still queued (a save's versions, a closed tab's) on their
  // own thread, where the line counts of a large document take their while; the window's thread
  // waits for them all, since the process ends without destructors.
  if (!document.empty()) post_recording([document] { record_close_version(document); });
  finish_recordings();
  (void)flush_session_opens();  // a library that cannot be written keeps the file as it was
  flush_positions_if_dirty();
  cleanup_live_sessions(live_dir(), ::getpid());
  platform::end_process(0);
}

}  // namespace quelto
