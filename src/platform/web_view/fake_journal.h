#pragma once
// The fake platform's journal: one JSON object per line appended to the file named by
// QUELTO_PLATFORM_JOURNAL, so tests outside the process can see what the shell asked for.
#include <nlohmann/json.hpp>

namespace quelto::platform {

// Appends the entry as one line (one write, so lines of several threads and processes never mix).
// Nothing happens when the variable is unset or the file cannot be written.
void append_journal(const nlohmann::ordered_json& entry);

}  // namespace quelto::platform
