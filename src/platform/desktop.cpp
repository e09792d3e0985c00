#include "platform/desktop.h"

#include "platform/environment.h"

namespace quelto::platform {

bool has_desktop() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (auto value = env_value(variable); value && !value->empty()) return true;
  }
  return false;
}

}  // namespace quelto::platform
