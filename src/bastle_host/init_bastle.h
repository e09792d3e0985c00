#pragma once
// The host's side of the support library: its start parameters and the update folder's clean-up.
#include <filesystem>

#include "bastle/lib/params.h"

namespace quelto {

// The parameters as this build sets them, from the service settings and the per-user folders.
bastle::BastleParams make_bastle_params();

// Installs them once for the process; later calls change nothing.
void init_bastle();

// "quelto/update" under LOCALAPPDATA when set and not empty, else APPDATA when set, else ".".
std::filesystem::path default_update_dir();

// Deletes stale downloads: with an offered version, every ".exe" and ".part" entry but its installer;
// without one, only ".part" entries. Errors are ignored.
void cleanup_update_folder(const bastle::BastleParams& params);

}  // namespace quelto
