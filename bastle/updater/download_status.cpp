/*
 * Keeps one download record behind a mutex; writers and the status reply go through the same
 * locked function.
 */
#include "bastle/updater/download_status.h"

#include <mutex>

#include "strings/utf8.h"

namespace bastle {

namespace {

std::mutex status_mutex;
DownloadStatus status;  // guarded by status_mutex

const char* phase_name(DownloadPhase phase) {
  switch (phase) {
    case DownloadPhase::idle: return "idle";
    case DownloadPhase::downloading: return "downloading";
    case DownloadPhase::downloaded: return "downloaded";
    case DownloadPhase::failed: return "failed";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "idle";
}

}  // namespace

void with_download_status(const std::function<void(DownloadStatus&)>& step) {
  // The mutex is not recursive: a step must not call back into this function or
  // download_status_reply.
  std::lock_guard lock(status_mutex);
  step(status);
}

nlohmann::json download_status_reply() {
  DownloadStatus copy;
  // Only the copy is made under the lock; the JSON is built after it is released.
  with_download_status([&copy](const DownloadStatus& current) { copy = current; });
  return {{"error", copy.error},
          {"path", quelto::path_text(copy.path)},
          {"phase", phase_name(copy.phase)},
          {"received", copy.received},
          {"total", copy.total},
          {"version", copy.version}};
}

}  // namespace bastle
