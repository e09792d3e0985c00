#pragma once
// Turns one raw file event into at most one message, in the order of importance: the user style
// sheet, then an open document, then an image beside an open document.
#include <filesystem>
#include <optional>

#include "app_state/app_state.h"
#include "watcher/watch_message.h"

namespace quelto {

// Runs on the watchers' threads; reads the tab list and each tab's document under their read locks.
// `config_dir` is the folder of custom.css, absent when that path has none.
std::optional<WatchMessage> classify_watch_event(const AppState& state,
                                                 const std::optional<std::filesystem::path>& config_dir,
                                                 const FileEventResult& event);

}  // namespace quelto
