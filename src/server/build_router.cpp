/*
 * Puts the main router together: it starts from the table given by main_routes() and then attaches
 * handlers by method and path, a few directly and the rest through the bind function of each area.
 * The application state is shared with the handlers through a shared_ptr, while the runtime is
 * passed by reference. Some handlers, such as the engine downloads, keep that reference, so the
 * runtime must outlive the returned router.
 */
#include "server/build_router.h"

#include "registry/default_association.h"
#include "server/cdn/engine_routes.h"
#include "server/core_routes.h"
#include "server/custom_css/custom_css_routes.h"
#include "server/editor_api/editor_api_routes.h"
#include "server/editor_api/open_source_route.h"
#include "server/editorjs/editor_bundle.h"
#include "server/exports/export_routes.h"
#include "server/ext/ext_routes.h"
#include "server/files/link_routes.h"
#include "server/files/resource_routes.h"
#include "server/filetree/filetree_routes.h"
#include "server/history/version_routes.h"
#include "server/linkpreview/link_preview_routes.h"
#include "server/live/live_routes.h"
#include "server/index/index_route.h"
#include "server/index/shared_asset_route.h"
#include "server/library/library_routes.h"
#include "server/position/position_routes.h"
#include "server/reload/reload_route.h"
#include "server/shell/shell_routes.h"
#include "server/support/support_routes.h"
#include "server/tabs/tab_routes.h"
#include "server/welcome/welcome_router.h"
#include "server/route_table.h"
#include "server/settings/editor_font_routes.h"
#include "server/settings/settings_routes.h"

namespace quelto {

Router build_router(const std::shared_ptr<AppState>& state, Runtime& runtime, ClaimDocument claim) {
  Router router(main_routes());
  router.bind("GET", "/", index_handler(state, runtime));
  // `:file` is a path parameter: it stands for one varying part of the path, which the handler
  // finds in the request's params under that name.
  router.bind("GET", "/_page/:file", shared_asset_handler());
  bind_shell_routes(router, state, runtime);
  bind_editor_bundle_routes(router, runtime);
  // The two operations on the default association are handed in as functions, and no application
  // state is passed, so these routes depend on the runtime and these functions alone.
  bind_welcome_page_routes(router, {.set_default = set_default_association, .unset_default = unset_default_association},
                           runtime);
  bind_library_routes(router, state, runtime);
  bind_resource_routes(router, state, runtime);
  bind_link_routes(router, state, runtime);
  bind_filetree_routes(router, state, runtime);
  bind_open_source_route(router, state, runtime);
  bind_editor_api_routes(router, state, runtime);
  bind_live_routes(router, state, runtime);
  bind_link_preview_routes(router, state, runtime);
  router.bind("POST", "/_reload", reload_handler(state, runtime));
  bind_settings_routes(router, state, runtime);
  bind_editor_font_routes(router, state, runtime);
  bind_custom_css_routes(router, runtime);
  bind_position_routes(router, state, runtime);
  bind_version_routes(router, state, runtime);
  bind_export_routes(router, state, runtime);
  bind_engine_routes(router, runtime);
  bind_ext_routes(router, state, runtime);
  bind_support_routes(router, runtime);
  router.bind("GET", "/_events", events_handler(state));
  router.bind("GET", "/_tabs/resync", resync_handler(state));
  // The claim is moved into the tab routes, so this must stay its last use; a bind call added
  // below that also needs it would get a moved-from function.
  bind_tab_routes(router, state, std::move(claim));
  return router;
}

}  // namespace quelto
