/*
 * Journals the launch and answers from the script under the fake; on Linux each launch is refused
 * with a message naming the kept file.
 */
#include "platform/installer.h"

#include <fmt/format.h>

#include "platform/environment.h"
#include "platform/fake_journal.h"
#include "platform/fake_script.h"

namespace quelto::platform {

std::expected<void, std::string> launch_installer(const std::filesystem::path& installer) {
  if (platform_kind() == PlatformKind::fake) {
    journal("installer", "launch", {{"path", installer.string()}, {"verb", "runas"}, {"parameters", "/S"}});
    // Any scripted text, even an empty one, is the failure message; no answer means success.
    if (auto failure = scripted_text("installer.launch")) return std::unexpected(*failure);
    return {};
  }
  return std::unexpected(fmt::format(
      "the installer is a Windows program and cannot run on this system; it was kept at {}", installer.string()));
}

bool installers_run_here() { return platform_kind() == PlatformKind::fake; }

}  // namespace quelto::platform
