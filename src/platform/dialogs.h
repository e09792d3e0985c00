#pragma once
// File dialogs and message boxes. They block the calling (main) thread while the user decides.
//
// Linux: zenity on a desktop; without a desktop or zenity every dialog answers "cancelled" and a
// message box writes its caption and text to standard error.
// Fake: every dialog is journalled (service "dialog") and answered at once from the script: a path
// for "dialog.open_file", "dialog.save_file", "dialog.pick_folder" and "dialog.pick_icon", one of
// "ok", "yes", "no", "cancel" for "dialog.message_box"; no answer cancels.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quelto::platform {

struct FileFilter {
  std::string name;                   // "Markdown (*.md; *.markdown)"
  std::vector<std::string> patterns;  // "*.md", "*.markdown"
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileFilter> filters;  // the first is selected
};

struct SaveFileRequest {
  std::string title;  // empty: the dialog's own title
  std::vector<FileFilter> filters;
  std::filesystem::path folder;  // empty: the dialog picks its start folder
  std::string file_name;  // the proposed name; overwriting an existing file is confirmed first
  // Added to a chosen name that has no extension ("csv", without the dot); empty: none.
  std::string default_extension;
};

// Whether a file dialog can be shown at all: on Linux a desktop and zenity; a fake always can. Without
// one every file dialog answers "cancelled" at once, which the user must be told.
bool file_dialogs_available();

// The chosen path, or nothing when the user cancelled.
std::optional<std::filesystem::path> open_file_dialog(const OpenFileRequest& request);
std::optional<std::filesystem::path> save_file_dialog(const SaveFileRequest& request);
std::optional<std::filesystem::path> pick_folder_dialog(const std::string& title);
// An image for the application icon.
std::optional<std::filesystem::path> pick_icon_dialog(const OpenFileRequest& request);

enum class MessageBoxButtons { ok, yes_no };
enum class MessageBoxIcon { information, warning, error };
enum class MessageBoxAnswer { ok, yes, no, cancel };

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  MessageBoxButtons buttons = MessageBoxButtons::ok;
  MessageBoxIcon icon = MessageBoxIcon::information;
};

MessageBoxAnswer message_box(const MessageBoxRequest& request);

// The X window the program's dialogs belong to from now on (the window the user sees), so that the
// desktop shows them over it; 0 for none. Callable from any thread.
void attach_dialogs_to(std::uint64_t x_window);

}  // namespace quelto::platform
