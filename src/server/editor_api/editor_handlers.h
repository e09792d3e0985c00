#pragma once
// The handlers of the editing routes, one file each; editor_api_routes.cpp binds them.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// GET /_edit/content: the live session's text, {"same":true} when the page holds the disk version,
// else the document's text.
Handler editor_content_handler(std::shared_ptr<AppState> state);
// POST /_edit/save: guard copy, write, version record (not awaited), the new stamp.
Handler editor_save_handler(std::shared_ptr<AppState> state);
// POST /_edit/render: edited text, or a line range of it, as body HTML.
Handler render_edit_preview();
// POST /_edit/prepare-render: a page skipped while editing is rendered before the page reloads.
Handler edit_prepare_render_handler(std::shared_ptr<AppState> state, Runtime& runtime);
// GET and POST /_edit/config: the snippet map.
Handler edit_config_get_handler();
Handler edit_config_save_handler();
// POST /_edit/asset: a pasted file stored beside the document.
Handler edit_asset_handler(std::shared_ptr<AppState> state);
// POST /_todo/toggle: one task box flipped in the file.
Handler todo_toggle_handler(std::shared_ptr<AppState> state);

}  // namespace quelto
