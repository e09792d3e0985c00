/*
 * Splits one clock reading into local calendar time and milliseconds, so both parts belong to the
 * same second.
 */
#include "util/local_time.h"

#include <chrono>

namespace quelto {

LocalMoment local_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  LocalMoment moment;
  localtime_r(&seconds, &moment.time);
  moment.millis =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return moment;
}

}  // namespace quelto
