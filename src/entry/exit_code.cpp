#include "entry/exit_code.h"

#include <fmt/format.h>

#include "entry/entry_operations.h"

namespace quelto {

int exit_code_of(const AppResult& result) {
  if (result) return 0;
  if (const auto& show = entry_operations().show_startup_failure) {
    show(result.error());
  } else {
    fmt::print(stderr, "quelto: {}\n", result.error());
  }
  return 1;
}

}  // namespace quelto
