#pragma once
// The "quelto" entry of the file manager's context menu for .md files.
#include "registry/registry_steps.h"

namespace quelto {

// Adds the entry for the current user and prints three lines.
RegistryOutcome install_context_menu();

// Removes the entry wherever a program may have put it; only opens keys, never creates one.
RegistryOutcome uninstall_context_menu();

}  // namespace quelto
