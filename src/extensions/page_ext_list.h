#pragma once
// The extensions a document page loads: window.__mdExts.
#include <string>
#include <string_view>
#include <vector>

#include "extensions/ext_manifest.h"
#include "records/ext_state.h"

namespace quelto {

// One object per installed extension that is host-compatible, enabled and not revoked, as JSON text
// with members in name order; "[]" when it cannot be printed. Not yet escaped for a script.
std::string page_ext_list_json(const std::vector<ExtManifest>& installed, const ExtState& state,
                               std::string_view lang_code);

}  // namespace quelto
