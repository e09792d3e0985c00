#pragma once
// Finding the known external editors: as a command, in their usual install folders, then in the
// registry's App Paths keys. Results are kept for the life of the process.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// How long a probe of a command or a registry query may run before it is killed.
inline constexpr std::chrono::seconds kEditorProbeTimeout{5};

// The program that starts a known editor (a path or a bare command name), or nothing; not cached.
std::optional<std::string> detect_editor(std::string_view id);

// detect_editor's answer, kept per id after the first call.
std::optional<std::string> resolve_editor(std::string_view id);
bool editor_available(std::string_view id);

// True when `command --version` starts and ends within the probe time-out.
bool command_runs(std::string_view command);

// A path that exists and ends in ".exe" (ASCII case ignored).
bool is_exe_file(const std::filesystem::path& path);

// The default value lines of a registry key as the registry tool prints them.
std::string reg_query_default(std::string_view key);

}  // namespace quelto
