#include "debug_log/debug_log.h"

#include "config/paths.h"
#include "debug_log/log_file.h"

namespace quelto {

void debug_log(std::string_view message) {
  // Opened at the first message and kept for the life of the process (never destroyed, so threads
  // still logging at exit find it).
  static LogFile* const log = new LogFile(local_data_dir() / "logs" / "quelto-debug.log");
  log->append_line(message);
}

}  // namespace quelto
