#pragma once
// Text forms of the web view's small value types, for journals and logs.
#include <string>
#include <string_view>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

std::string rgba_text(Rgba color);  // "#rrggbbaa"
std::string_view color_scheme_text(ColorScheme scheme);
std::string_view window_state_text(WindowState state);

}  // namespace quelto::platform
