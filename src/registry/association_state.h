#pragma once
// What the registry says about the .md association, without changing anything. Every registry
// failure counts as "no".
#include <optional>
#include <string>

namespace quelto {

// .md points to the program's ProgID, and no per-user choice of another program overrides it.
bool is_md_bound();

// The program named by the ProgID's open command.
std::optional<std::string> read_open_command();

// Bound, and the open command names this very executable.
bool association_is_ours();

// Bound, and the open command, the display name (in the current language) and the icon are what a
// bind would write now.
bool association_is_current();

// The context-menu verb is installed for the current user.
bool context_menu_installed();

}  // namespace quelto
