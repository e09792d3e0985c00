/*
 * Builds the icon locations for registry values and shortcuts. Both prefer latest_shell_icon and
 * differ in what follows: only the registry's looks for quelto.ico before it falls back to the
 * executable.
 */
#include "app_icon/icon_locations.h"

#include <system_error>

#include "app_icon/icon_files.h"
#include "platform/process.h"

namespace quelto {
namespace fs = std::filesystem;

std::string icon_location_text(const fs::path& path) {
  const std::string text = path.string();
  // The index stays outside the quotes: a path `my icons/a.ico` becomes `"my icons/a.ico",0`.
  return (text.find(' ') == std::string::npos ? text : "\"" + text + "\"") + ",0";
}

fs::path exe_path_or_default() {
  fs::path exe = platform::own_exe_path();
  return exe.empty() ? fs::path("quelto.exe") : exe;
}

std::string default_icon_location() {
  const fs::path beside = exe_path_or_default().parent_path() / "quelto.ico";
  std::error_code error;
  return icon_location_text(fs::is_regular_file(beside, error) ? beside : exe_path_or_default());
}

std::string registry_icon_location() {
  if (auto newest = latest_shell_icon()) return icon_location_text(*newest);
  return default_icon_location();
}

std::string shortcut_icon_location() {
  return icon_location_text(latest_shell_icon().value_or(exe_path_or_default()));
}

}  // namespace quelto
