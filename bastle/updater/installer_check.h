#pragma once
// The shell's last test before it starts an installer: only the offered version's installer, in the
// update folder, whose bytes still hash to the digest the update check stored.
#include <filesystem>

#include "bastle/lib/params.h"

namespace bastle {

// `installer` is canonical. The digest comes from the stored state, never from the page.
bool is_verified_offered_installer(const BastleParams& params, const std::filesystem::path& installer);

}  // namespace bastle
