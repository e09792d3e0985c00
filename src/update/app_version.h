#pragma once
#include <string_view>

namespace quelto {

// The application's version: the pages, their on-demand scripts and the update check name it.
inline constexpr std::string_view kAppVersion = "2.0.31";

}  // namespace quelto
