#pragma once
#include <chrono>
#include <cstdint>

namespace quelto {

// The current UTC time in whole Unix seconds; 0 while the clock is set before 1970, so that no stored
// time goes negative.
inline std::int64_t now_unix_secs() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds > 0 ? static_cast<std::int64_t>(seconds) : 0;
}

}  // namespace quelto
