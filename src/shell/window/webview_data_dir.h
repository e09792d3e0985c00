#pragma once
// The browser profile folder of this process. Up to eight processes each own a slot (a named mutex
// held for the life of the process) and its folder; further processes use a temporary folder.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quelto {

inline constexpr int kWebViewSlots = 8;

// Creates the named mutex: true when this call took it, false when it already existed.
using SlotMutex = std::function<std::expected<bool, std::string>(std::string_view name)>;
// Whether a process id names a running process.
using ProcessAlive = std::function<bool(long pid)>;

// The base folder: LOCALAPPDATA when not empty, else APPDATA, else USERPROFILE, else "."; then
// quelto/WebView2.
std::filesystem::path webview_base_dir();

// Removes the "temp-<pid>" folders of processes that have ended, then takes the first free slot:
// slot 1 is the base folder, slot i the folder instances/i, and without a free slot temp-<own pid>.
std::filesystem::path webview_user_data_dir(const SlotMutex& create_mutex, const ProcessAlive& alive);

// The folder the first call of this process chose (chosen once, with the platform's named mutexes).
std::filesystem::path cached_webview_data_dir();

// QUELTO_DEVTOOLS is "1" or "true" in any letter case.
bool devtools_enabled();

}  // namespace quelto
