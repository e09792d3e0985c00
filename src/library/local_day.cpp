/*
 * Turns Unix seconds into local calendar dates, and a date text back into the two instants that
 * bound that day. The text is first parsed into a checked calendar date; that date and its
 * successor are then each searched for their local midnight. Both directions use the process's
 * time zone, so the same text can give other bounds under another zone.
 */
#include "library/local_day.h"

#include <chrono>
#include <charconv>
#include <ctime>
#include <vector>

#include <fmt/format.h>

namespace quelto {
namespace {

std::optional<int> read_number(std::string_view text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The empty test has to come first, because front() on an empty view is undefined. Requiring the
  // parse to reach the end refuses "12x".
  if (text.empty() || error != std::errc() || stop != end || text.front() == '-' || text.front() == '+') return std::nullopt;
  return value;
}

std::optional<std::chrono::year_month_day> parse_date(std::string_view day) {
  const auto first = day.find('-');
  const auto second = first == std::string_view::npos ? first : day.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto year = read_number(day.substr(0, first));
  const auto month = read_number(day.substr(first + 1, second - first - 1));
  const auto date = read_number(day.substr(second + 1));
  if (!year || !month || !date) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                        std::chrono::day(static_cast<unsigned>(*date))};
  // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

bool is_local_midnight_of(std::time_t instant, const std::tm& wanted) {
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) return false;
  return local.tm_year == wanted.tm_year && local.tm_mon == wanted.tm_mon && local.tm_mday == wanted.tm_mday &&
         local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
}

// mktime quietly moves a skipped time and picks one side of a repeated one, so both readings of the
// wall-clock midnight are tried and kept only when they land on it; a midnight is usable only when
// exactly one instant shows it.
std::optional<std::int64_t> local_midnight(std::chrono::year_month_day date) {
  std::tm wanted{};
  wanted.tm_year = static_cast<int>(date.year()) - 1900;
  wanted.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  wanted.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  std::vector<std::time_t> found;
  for (const int dst : {0, 1}) {
    // mktime rewrites its argument, so each pass needs a fresh copy.
    std::tm probe = wanted;
    probe.tm_isdst = dst;
    const std::time_t instant = std::mktime(&probe);
    if (!is_local_midnight_of(instant, wanted)) continue;
    if (found.empty() || found.front() != instant) found.push_back(instant);
  }
  // For 2024-03-10 in New York, the standard-time probe lands on midnight; the daylight-time one
  // reads back as 23:00 on the 9th and is dropped, leaving one.
  if (found.size() != 1) return std::nullopt;
  return static_cast<std::int64_t>(found.front());
}

}  // namespace

std::string local_date_string(std::int64_t unix_secs) {
  const auto instant = static_cast<std::time_t>(unix_secs);
  std::tm local{};
  if (static_cast<std::int64_t>(instant) != unix_secs || localtime_r(&instant, &local) == nullptr) return {};
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<DayBounds> local_day_bounds(std::string_view day) {
  const auto date = parse_date(day);
  if (!date) return std::nullopt;
  const auto start = local_midnight(*date);
  // The next date is found by calendar, not by adding 86400 seconds: that New York day lasts only
  // 23 hours.
  const auto end = local_midnight(std::chrono::sys_days(*date) + std::chrono::days(1));
  if (!start || !end) return std::nullopt;
  return DayBounds{*start, *end};
}

}  // namespace quelto
