#pragma once
// Opening a document in the user's own editor at a line: MD_EDITOR first, then the editor chosen in
// the settings, then the first known editor found installed, Notepad last.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quelto {

// Starts an editor; the error is that of the last, automatic choice. Failures of MD_EDITOR and of
// the configured editor are logged and fall through to the next choice.
[[nodiscard]] std::expected<void, std::string> open_in_editor(const std::filesystem::path& document,
                                                              std::uint32_t line);

}  // namespace quelto
