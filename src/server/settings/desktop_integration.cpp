/*
 * Keeps the process's one set of desktop operations behind a mutex, replaced as a whole and handed
 * out as a copy.
 */
#include "server/settings/desktop_integration.h"

#include <fmt/format.h>
#include <mutex>

namespace quelto {
namespace {

struct Installed {
  std::mutex mutex;
  DesktopIntegration operations;
};

Installed& installed() {
  static Installed instance;
  return instance;
}

}  // namespace

void set_desktop_integration(DesktopIntegration operations) {
  std::lock_guard lock(installed().mutex);
  installed().operations = std::move(operations);
}

// Callers run operations from their own copy after the lock is released, so a slow one holds up no
// other reader.
DesktopIntegration desktop_integration() {
  std::lock_guard lock(installed().mutex);
  return installed().operations;
}

DesktopResult run_desktop_action(const std::function<DesktopResult()>& action, std::string_view name) {
  if (!action) return std::unexpected(fmt::format("{} is not available in this build yet", name));
  return action();
}

}  // namespace quelto
