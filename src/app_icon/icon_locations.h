#pragma once
// Icon locations: the text that registry values and shortcuts use to name an icon, a path followed
// by ",0", the path in double quotes when it holds a blank.
#include <filesystem>
#include <string>

namespace quelto {

std::string icon_location_text(const std::filesystem::path& path);

// The newest shell icon, else default_icon_location.
std::string registry_icon_location();

// The newest shell icon, else the executable.
std::string shortcut_icon_location();

// quelto.ico beside the executable when it is a regular file, else the executable.
std::string default_icon_location();

// The running executable, else the bare name "quelto.exe".
std::filesystem::path exe_path_or_default();

}  // namespace quelto
