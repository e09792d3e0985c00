#pragma once
// The tab event lines on standard error: "[HH:MM:SS.mmm] [tab] ..." in local time.
#include <fmt/format.h>

#include <cstdio>
#include <string>

namespace quelto {

std::string tab_log_time();

template <class... Args>
void tab_log(fmt::format_string<Args...> format, Args&&... args) {
  fmt::print(stderr, "[{}] [tab] {}\n", tab_log_time(), fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace quelto
