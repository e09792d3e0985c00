#pragma once
// The one list of what the application run and the event handler call of modules that are not built
// yet. Each entry is a named step that does nothing (or gives the neutral answer) until its module
// lands and the entry calls it; nothing else in the shell stands in for those modules.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "shell/event_loop_context.h"

namespace quelto::run_steps {

// --- Page messages handled by other modules ---

// --- Window frame, theme, icon, dialogs ---

void apply_frame_theme(platform::Window& window, const std::string& theme);

}  // namespace quelto::run_steps
