/*
 * Numbers views from an atomic counter, so concurrent callers get different ids.
 */
#include "platform/web_view/view_id.h"

#include <atomic>

namespace quelto::platform {

std::uint64_t next_web_view_id() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace quelto::platform
