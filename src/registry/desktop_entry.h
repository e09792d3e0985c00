#pragma once
// The association as the Linux desktop sees it. The registry holds the program's state; after every
// change of it the desktop is brought in line:
//   - applications/quelto.desktop in the data home (XDG_DATA_HOME, else ~/.local/share) exists while
//     .md is bound or the context entry is installed, so file managers offer the program for
//     text/markdown; its icon is the custom image, else the built-in one put in the icon theme;
//   - mimeapps.list in the configuration home (XDG_CONFIG_HOME, else ~/.config) has quelto.desktop
//     first among the text/markdown defaults while .md is bound, and not at all otherwise, so an
//     unbind gives the type back to whatever came before.
// Under the fake platform this happens only when both XDG variables are set (tests point them at
// temporary folders), and is journalled (service "desktop").
#include <filesystem>
#include <string>

namespace quelto {

void announce_association_change();

struct DesktopHomes {
  std::filesystem::path data;
  std::filesystem::path config;
};

// The text of the desktop entry that starts `exe`, with `icon` as its icon.
std::string desktop_entry_text(const std::filesystem::path& exe, const std::string& icon);

}  // namespace quelto
