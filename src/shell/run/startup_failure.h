#pragma once
// An error that ended the start, shown to the user. A damaged browser profile is moved aside and the
// program started once more.
#include <string>

namespace quelto {

// Returns after the dialog (the caller ends with code 1), or ends the process with code 0 when the
// program was started again after the profile repair.
void show_startup_failure(const std::string& error);

}  // namespace quelto
