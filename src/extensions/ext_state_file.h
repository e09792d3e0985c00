#pragma once
// Reading plugins-state.json, the host's record of every extension.
#include <string_view>

#include "records/ext_state.h"

namespace quelto {

// The state in plugins-state.json; the default state when the file is missing or unreadable.
ExtState load_ext_state();

// A copy of the extension's entry, or the default entry (enabled, nothing else set).
ExtEntry ext_entry_or_default(const ExtState& state, std::string_view id);

}  // namespace quelto
