#pragma once
// What the fakes were asked to do, for tests that drive the real binary from outside: one JSON
// object per line, appended to the file named by QUELTO_PLATFORM_JOURNAL (nothing when unset).
#include <nlohmann/json.hpp>

#include <string_view>

namespace quelto::platform {

// Appends {"service": ..., "call": ..., then the members of `details`} as one line. A line is written
// in one append, so lines of several threads or processes never interleave. Failures are ignored:
// the journal is a test aid and never changes what the fake answers.
void journal(std::string_view service, std::string_view call, const nlohmann::ordered_json& details = {});

}  // namespace quelto::platform
