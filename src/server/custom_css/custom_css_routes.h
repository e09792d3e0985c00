#pragma once
// The user's style sheet as the settings panel edits it: read, the commented template, save, and
// create-and-open in the system's program for style sheets. Open pages learn of a change from the
// file watcher's "custom-css" event, not from these routes.
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// Largest sheet a save accepts, in bytes of UTF-8.
inline constexpr std::size_t kCustomCssLimit = 256 * 1024;

void bind_custom_css_routes(Router& router, Runtime& runtime);

}  // namespace quelto
