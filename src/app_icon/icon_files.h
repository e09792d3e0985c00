#pragma once
// The icon files beside config.json: the user's image (app_icon.png) and the multi-size ICO derived
// from it (shell_icon_<unix ms>.ico), which the desktop's references point at. Each new ICO gets a
// new name, so the desktop sees a new path whenever the icon changes.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// Shell icons are numbered with up to 128 bits.
__extension__ using ShellIconNumber = unsigned __int128;

// The folder of config.json, "." when that path has no parent.
std::filesystem::path icon_folder();

// app_icon.png exists as a regular file.
bool has_custom_app_icon();

// Writes a new shell icon and then removes the older ones, so a failed write keeps the previous icon.
// The new file's path, or "write shell ico: " and the system's message.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_shell_icon(std::string_view ico_bytes);

// The same, keeping the older ones: for a caller that removes them once everything else is in place.
[[nodiscard]] std::expected<std::filesystem::path, std::string> add_shell_icon(std::string_view ico_bytes);

// The shell icon with the greatest number; a name whose number is empty, not a number or too large
// counts as 0, and the first listed wins a tie.
std::optional<std::filesystem::path> latest_shell_icon();

// The number in a "shell_icon_<n>.ico" name; nothing for another name.
std::optional<ShellIconNumber> shell_icon_number(std::string_view file_name);

// Every shell icon but `keep` (when given); failures are ignored.
void remove_shell_icons(const std::optional<std::filesystem::path>& keep = std::nullopt);

// app_icon.png, app_icon.ico and every shell icon; failures are ignored.
void remove_custom_app_icon();

}  // namespace quelto
