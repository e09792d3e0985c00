#pragma once
// Unix seconds and the local calendar days the history is grouped by.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/unix_time.h"

namespace quelto {

struct DayBounds {
  std::int64_t start = 0;  // local midnight at the start of the day
  std::int64_t end = 0;    // local midnight at the start of the next day
};

// The local date "%Y-%m-%d" of a Unix time; empty when the time cannot be represented.
std::string local_date_string(std::int64_t unix_secs);

// The instants of the local midnights that open a "%Y-%m-%d" day and the next one. Nothing when the
// text is not a real date or either midnight is skipped or repeated by a clock change.
std::optional<DayBounds> local_day_bounds(std::string_view day);

}  // namespace quelto
