#pragma once
// The result of the entry and of everything it dispatches to: success, or an error text that the
// start-up failure handling shows before the process ends with code 1.
#include <expected>
#include <string>

namespace quelto {

using AppResult = std::expected<void, std::string>;

}  // namespace quelto
