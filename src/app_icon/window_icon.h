#pragma once
// The picture every window of the program shows as its icon.
#include <memory>

#include "platform/web_view/web_view.h"

namespace quelto {

// The user's icon when it decodes, else the built-in one, at most 256 pixels a side: desktops show
// window icons far smaller, and a large picture would only cost memory in every window.
std::shared_ptr<const platform::WindowIcon> load_window_icon();

}  // namespace quelto
