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
  std::optional<RenderAhead> ahead;  // the document's render under way, when there is one
};

// Builds the tabs and starts the active one's render; the start goes on meanwhile, and a page asked
// for before the render is done is served when it is.
FirstTabs build_first_tabs(AppState& state, FirstTabsRequest request);

}  // namespace quelto
