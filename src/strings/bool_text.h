#pragma once

namespace quelto {

// "true" or "false", as JSON, JavaScript and the logs write a flag.
inline const char* bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace quelto
