#include "entry/entry_operations.h"

#include <fmt/format.h>

namespace quelto {

const EntryOperations& entry_operations() {
  static const EntryOperations operations{};
  return operations;
}

AppResult not_built_yet(std::string_view operation) {
  return std::unexpected(fmt::format("{} is not available in this build yet", operation));
}

}  // namespace quelto
