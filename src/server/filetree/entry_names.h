#pragma once
// The names the files view may give a new document or folder: the strict Windows file-name rules,
// so that a folder made here can be shared with any system.
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// The trimmed name when it is allowed: 1 to 200 bytes, no leading or trailing '.', no control
// character, none of < > : " / \ | ? *, and no reserved device name before its first '.'.
std::optional<std::string> valid_entry_name(std::string_view name);

// Whether a name is one of the names the listing leaves out: dot names, "target", "node_modules"
// and "__pycache__".
bool is_skipped_listing_name(std::string_view name);

}  // namespace quelto
