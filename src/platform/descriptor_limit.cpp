/*
 * Reads the process's descriptor limits and lifts the soft one when it is below the hard one.
 */
#include "platform/descriptor_limit.h"

#include <sys/resource.h>

namespace quelto::platform {

void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace quelto::platform
