#pragma once
// The local time of now, to the millisecond, for the time stamps written into file names and logs.
#include <ctime>

namespace quelto {

struct LocalMoment {
  std::tm time{};   // the local calendar time, whole seconds
  int millis = 0;   // 0..999
};

LocalMoment local_now();

}  // namespace quelto
