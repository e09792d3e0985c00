#pragma once
// The failure answers of the editing and live routes.
#include <string>

#include "server/http_types.h"

namespace quelto {

// {"error": text, "ok": false} with the status; text that is not UTF-8 is replaced.
Response edit_failure(unsigned status, const std::string& error);

}  // namespace quelto
