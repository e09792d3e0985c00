#pragma once
// The normal run of the program as a document window: hand-off to a running instance, or the local
// server, the main window and the window event loop.
#include <expected>
#include <string>

#include "shell/run/start_target.h"

namespace quelto {

// Success when the run ends before a window exists (another instance took the request, or the
// browser runtime is missing); the error of a start-up step that failed. Once the event loop runs
// it does not return: the process ends from there.
[[nodiscard]] std::expected<void, std::string> run_app(const RunRequest& request);

}  // namespace quelto
