#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace quelto::platform {

namespace {

// Far enough below the usual 0 that a busy renderer gets about nine tenths of a shared processor,
// not so far that the work starves on a loaded machine.
constexpr int kBackgroundNice = 10;

}  // namespace

void lower_this_thread_priority() {
  // On Linux a thread's id names it alone for setpriority.
  const auto thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, thread);
  if (errno != 0 || now >= kBackgroundNice) return;
  (void)::setpriority(PRIO_PROCESS, thread, kBackgroundNice);
}

}  // namespace quelto::platform
