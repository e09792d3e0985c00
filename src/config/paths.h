#pragma once
// Where the per-user state lives. Two folders, both named "quelto": the configuration folder (under
// APPDATA, else USERPROFILE, else the working folder) and the local data folder (under a non-empty
// LOCALAPPDATA, else APPDATA, else USERPROFILE, else the working folder).
//
// Every function reads the environment anew, touches no file and creates no folder: writers create
// the folders they need.
#include <filesystem>

namespace quelto {

std::filesystem::path config_dir();
std::filesystem::path local_data_dir();

// Beside config.json, wherever the folder rules put it.
std::filesystem::path config_file_path();
std::filesystem::path plugins_dir();
std::filesystem::path custom_css_path();
std::filesystem::path plugins_state_path();

// Caches of the front-end engines and the records of running instances, in the local data folder.
std::filesystem::path katex_dir();
std::filesystem::path pele_path();
std::filesystem::path live_dir();
std::filesystem::path markmap_dir();
std::filesystem::path visimer_engines_dir();
std::filesystem::path mermaid_path();
std::filesystem::path highlight_dir();
// The downloaded copy of the split editor's component; nothing reads it back.
std::filesystem::path editor_bundle_path();

// The custom application icon the user chose, beside config.json; the file need not exist.
std::filesystem::path custom_icon_png_path();

}  // namespace quelto
