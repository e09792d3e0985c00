#pragma once
// The tabs of the session file: the documents open in tabs, in tab order, and which one was active.
#include <cstdint>
#include <vector>

#include "json/json.h"
#include "records/session_tab.h"

namespace quelto {

struct SessionSnapshot {
  std::uint32_t version = 1;
  std::vector<SessionTab> tabs;
  std::uint64_t active = 0;
};

constexpr auto describe(json::Tag<SessionSnapshot>) {
  return json::record<SessionSnapshot>("SessionSnapshot", json::required("version", &SessionSnapshot::version),
                                       json::required("tabs", &SessionSnapshot::tabs),
                                       json::required("active", &SessionSnapshot::active));
}

}  // namespace quelto
