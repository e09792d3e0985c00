#pragma once
// Keeps the places that show the program's icon pointed at the current one: the .md file type's
// default icon, the context entry's icon, the program's shortcuts and the desktop file. A marker
// file remembers for which icon and which shortcut files that was last done, so a start can skip
// the work when nothing changed.
//
// Shortcuts are changed by a small PowerShell script through the Windows Script Host; where there is
// no PowerShell (Linux) the run fails, no marker is written, and the next start tries again. The
// desktop file follows the registry at the end of every run.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// The .lnk files that may start the program: "quelto.lnk" in the desktop and start-menu folders,
// and every one but "uninstall.lnk" in the pinned folders; in folder order, then listing order.
std::vector<std::filesystem::path> list_shortcut_files();

// The shortcut icon location, then a line feed and a path for each shortcut; no final line feed.
std::string shortcut_sync_fingerprint(std::string_view shortcut_icon,
                                      const std::vector<std::filesystem::path>& shortcuts);

// "_shortcut_sync.marker" beside config.json.
std::filesystem::path shortcut_sync_marker_path();

// Writes the fingerprint to the marker; errors are ignored.
void write_shortcut_sync_marker(std::string_view shortcut_icon, const std::vector<std::filesystem::path>& shortcuts);

// The script that sets the icon of each shortcut whose target is the program's executable. Quotes
// inside the texts are doubled, so a path with an apostrophe stays one string.
std::string shortcut_icon_script(std::string_view shortcut_icon, const std::vector<std::filesystem::path>& shortcuts);

// Points the file type, the context entry and the shortcuts at the given icon locations; never fails.
void repoint_shell_icons(const std::string& registry_icon, const std::string& shortcut_icon);

// repoint_shell_icons with the current icon locations.
void sync_shortcut_icons();

}  // namespace quelto
