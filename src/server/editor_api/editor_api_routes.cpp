/*
 * Ties the paths of the editing routes to their handlers. Handlers wrapped in on_blocking_pool run
 * away from the event loop, and those that work on a tab's document share the one AppState.
 */
#include "server/editor_api/editor_api_routes.h"

#include "server/editor_api/editor_handlers.h"
#include "server/typed_handler.h"

namespace quelto {

void bind_editor_api_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  // Everything but the wait for a fallback render reads or writes files: off the event loop.
  router.bind("GET", "/_edit/content", on_blocking_pool(runtime, editor_content_handler(state)));
  router.bind("POST", "/_edit/save", on_blocking_pool(runtime, editor_save_handler(state)));
  router.bind("POST", "/_edit/render", on_blocking_pool(runtime, render_edit_preview()));
  // Bound without the pool wrapper: the handler receives the runtime itself, so its wait need not
  // hold a pool thread.
  router.bind("POST", "/_edit/prepare-render", edit_prepare_render_handler(state, runtime));
  router.bind("GET", "/_edit/config", on_blocking_pool(runtime, edit_config_get_handler()));
  router.bind("POST", "/_edit/config", on_blocking_pool(runtime, edit_config_save_handler()));
  router.bind("POST", "/_edit/asset", on_blocking_pool(runtime, edit_asset_handler(state)));
  router.bind("POST", "/_todo/toggle", on_blocking_pool(runtime, todo_toggle_handler(state)));
}

}  // namespace quelto
