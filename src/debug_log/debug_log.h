#pragma once
// The diagnostic log: quelto-debug.log in the logs folder of the local data folder.
#include <string_view>

namespace quelto {

// Appends "[<local time to the millisecond>] <message>" and a line break. The file is opened once per
// process, in append mode; when it cannot be opened that is said once on standard error and later
// messages are dropped. Never reports a failure to the caller; safe from any thread.
void debug_log(std::string_view message);

}  // namespace quelto
