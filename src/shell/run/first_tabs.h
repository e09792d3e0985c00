#pragma once
// The tabs a run starts with: the document's, the restored session's or a blank one.
#include <filesystem>
#include <memory>
#include <optional>

#include "app_state/app_state.h"
#include "shell/run/start_target.h"
#include "tab_render/render_ahead.h"
#include "watcher/doc_watchers.h"

namespace quelto {

struct FirstTabs {
  bool welcome = false;  // only a blank tab: the page greets the user
};

struct FirstTabsRequest {
  const StartTarget* target = nullptr;
  std::optional<std::filesystem::path> html_output;
  DocWatchers* watcher = nullptr;
  std::optional<RenderAhead>* ahead = nullptr;  // the document's render under way, when there is one
};

// Builds the tabs and renders the active one before any page can ask for it.
FirstTabs build_first_tabs(AppState& state, const FirstTabsRequest& request);

}  // namespace quelto
