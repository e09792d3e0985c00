#pragma once
#include <cstdint>

namespace quelto::platform {

// The next web view number of the process, from 1.
std::uint64_t next_web_view_id();

}  // namespace quelto::platform
