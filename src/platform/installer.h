#pragma once
// Starting a downloaded installer, elevated and silent ("runas" with "/S" on Windows).
//
// Linux: the installers are Windows programs and cannot run here: the start is refused with a
// message that names the file, which stays where it is. Fake: the start is journalled (service
// "installer", call "launch") and succeeds unless the script answers "installer.launch" with a text,
// which becomes its error.
#include <expected>
#include <filesystem>
#include <string>

namespace quelto::platform {

[[nodiscard]] std::expected<void, std::string> launch_installer(const std::filesystem::path& installer);

// False where the installers are programs of another system (Linux): every launch is refused.
bool installers_run_here();

}  // namespace quelto::platform
