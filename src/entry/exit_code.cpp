/*
 * Maps a result to an exit code, showing any error first.
 */
#include "entry/exit_code.h"

#include "shell/run/startup_failure.h"

namespace quelto {

int exit_code_of(const AppResult& result) {
  if (result) return 0;
  show_startup_failure(result.error());
  return 1;
}

}  // namespace quelto
