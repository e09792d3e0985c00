#pragma once
// The hive files of the emulated registry: HKCU.json and HKLM.json in the platform folder.
#include <filesystem>
#include <functional>

#include "platform/registry.h"
#include "platform/registry_tree.h"

namespace quelto::platform {

enum class Hive { current_user, local_machine };

// QUELTO_PLATFORM_DIR, else "quelto-platform" in the local data folder.
std::filesystem::path platform_folder();

// The hive as it is on disk; an empty hive when the file is missing or cannot be read or parsed.
RegistryKeyNode read_hive(Hive hive);

// One change of a hive under its lock: load, `change`, save by an atomic rename when the change
// succeeded. A hive file that exists but does not parse is kept as NAME.corrupt-<time> before it is
// first replaced; one that cannot be read is never replaced (code 1009).
RegistryResult<void> change_hive(Hive hive, const std::function<RegistryResult<void>(RegistryKeyNode&)>& change);

}  // namespace quelto::platform
