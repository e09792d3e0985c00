#pragma once
// The store's revocation list applied to the installed extensions in plugins-state.json.
#include <cstdint>
#include <string_view>

#include "ext_store/store_index.h"

namespace quelto {

// Revoked installed extensions are disabled and marked with the reason in that language, lifted
// revocations are cleared (the extension stays off until the user turns it on), every installed
// extension gets an entry, and store_checked_at becomes `now`. A failed write is logged.
void apply_ext_revocations(const StoreRevocations& revoked, std::string_view lang, std::uint64_t now);

}  // namespace quelto
