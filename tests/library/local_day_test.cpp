#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "library/local_day.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

// A time zone for the length of a test; the C library reads TZ only when told to.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    env_.emplace();
    env_->set("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    env_.reset();
    tzset();
  }

 private:
  std::optional<testing::ScopedEnv> env_;
};

struct DayCase {
  const char* zone;
  const char* day;
  std::optional<std::int64_t> hours;  // nothing when the day has no usable bounds
};

TEST(LocalDay, BoundsOfADayAcrossClockChanges) {
  // XST/XDT change their clocks at midnight: DST begins by skipping 00:00 on 2026-10-04 and ends by
  // repeating 00:00-01:00 on 2026-03-22.
  constexpr const char* kMidnightChanges = "XST3XDT,M10.1.0/0,M3.4.0/1";
  const DayCase cases[] = {
      {"UTC0", "2026-12-14", 24},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-03-29", 23},  // change at 02:00: a short day is still a day
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-10-25", 25},
      {kMidnightChanges, "2026-10-04", std::nullopt},  // its midnight does not exist
      {kMidnightChanges, "2026-10-03", std::nullopt},  // the next midnight does not exist
      {kMidnightChanges, "2026-03-22", std::nullopt},  // its midnight happens twice
      {kMidnightChanges, "2026-03-23", 24},
      {"UTC0", "2026-13-01", std::nullopt},
      {"UTC0", "2026-02-29", std::nullopt},
      {"UTC0", "2026-1-x", std::nullopt},
      {"UTC0", "", std::nullopt},
      {"UTC0", "-2026-01-01", std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    const auto bounds = local_day_bounds(c.day);
    ASSERT_EQ(bounds.has_value(), c.hours.has_value()) << c.zone << " " << c.day;
    if (bounds) {
      EXPECT_EQ(bounds->end - bounds->start, *c.hours * 3600) << c.zone << " " << c.day;
      EXPECT_EQ(local_date_string(bounds->start), c.day);
      EXPECT_EQ(local_date_string(bounds->end - 1), c.day);
    }
  }
}

}  // namespace
}  // namespace quelto
