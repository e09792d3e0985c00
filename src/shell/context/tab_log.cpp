/*
 * Formats the current local time, with milliseconds, for the tab log lines.
 */
#include "shell/context/tab_log.h"

#include <fmt/chrono.h>

#include <chrono>

namespace quelto {

std::string tab_log_time() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Fills a local buffer instead of a shared one, because background threads log too.
  localtime_r(&seconds, &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("{:%H:%M:%S}.{:03}", local, millis);
}

}  // namespace quelto
