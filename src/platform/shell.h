#pragma once
// Services of the desktop shell: opening files and addresses with their handlers, showing a file
// in the file manager, the clipboard and notifications.
//
// Linux: xdg-open, xclip and notify-send, started detached; a helper that is not installed is an
// error value, never a wait. Without notify-send a notification is a line on standard error.
// Fake: every call is journalled (service "shell") and succeeds unless the script answers
// "shell.<call>" with a text, which becomes its error.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quelto::platform {

// Opens a file, folder or address with the desktop's handler for it.
[[nodiscard]] std::expected<void, std::string> shell_open(std::string_view target);

// Shows a folder, or the folder holding a file, in the file manager.
[[nodiscard]] std::expected<void, std::string> reveal_in_file_manager(const std::filesystem::path& path);

[[nodiscard]] std::expected<void, std::string> set_clipboard_text(std::string_view text);

// Puts files on the clipboard as a file list (text/uri-list), as a file manager's copy does.
[[nodiscard]] std::expected<void, std::string> set_clipboard_files(std::span<const std::filesystem::path> files);

[[nodiscard]] std::expected<void, std::string> notify(std::string_view title, std::string_view body);

}  // namespace quelto::platform
