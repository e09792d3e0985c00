#pragma once
// The comparison window of "--diff A B": a read-only comparison of the two files' sources in a window
// and process of its own, with a local server of its own. The page compares; the native side serves
// the two texts.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto {

// Runs the window; returns only with an error (the process ends with code 0 when the window closes).
[[nodiscard]] std::expected<void, std::string> run_diff_window(const std::filesystem::path& left,
                                                               const std::filesystem::path& right);

// "A ↔ B · File Compare", with each side's file name (empty when the path has none).
std::string diff_window_title(const std::filesystem::path& left, const std::filesystem::path& right);

// True when the page message ends the window.
bool is_diff_exit_message(std::string_view message);

}  // namespace quelto
