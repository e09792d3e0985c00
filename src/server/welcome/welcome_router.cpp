/*
 * Binds handlers to the routes that welcome_routes() lists for the welcome window. The page is
 * built afresh for each request from the services' callbacks, while style sheets and scripts come
 * from embedded assets. Work that may block is wrapped to run on the runtime's blocking pool.
 */
#include "server/welcome/welcome_router.h"

#include "embedded_assets.h"
#include "server/asset_response.h"
#include "server/cdn/engine_routes.h"
#include "server/files/app_images.h"
#include "server/index/page_response.h"
#include "server/page_helpers.h"
#include "server/route_table.h"
#include "server/settings/settings_routes.h"
#include "server/typed_handler.h"

namespace quelto {

namespace {

// The handler keeps the two views, not copies of their text, so the arguments must outlive it; the
// string literals passed here do. An asset that is not found is answered with an empty body.
Handler embedded(std::string_view content_type, std::string_view asset_path) {
  return [content_type, asset_path](Request&&, Reply reply) {
    reply(asset_response(content_type, std::string(find_embedded_asset(asset_path).value_or(""))));
  };
}

}  // namespace

Router build_welcome_router(const WelcomeServices& services, const std::string& token, Runtime& runtime) {
  Router router(welcome_routes());
  // Services and token are captured by value, since the handler runs after this function has
  // returned. Tab id 0 means that the page belongs to no tab.
  router.bind("GET", "/", on_blocking_pool(runtime, [services, token](Request&& request, Reply reply) {
                const std::string page = build_welcome_html(services.association(), token, 0, services.tabs_enabled());
                reply(page_response(NoncedPage{page}, request.headers.first("host").value_or("")));
              }));
  bind_welcome_page_routes(router, services.actions, runtime);
  router.bind("GET", "/_static/style.css", embedded("text/css; charset=utf-8", "welcome/style.css"));
  router.bind("GET", "/_static/logo.png", serve_logo_png());
  router.bind("GET", "/_app_icon", on_blocking_pool(runtime, serve_app_icon()));
  router.bind("GET", "/favicon.ico", on_blocking_pool(runtime, serve_app_icon()));
  bind_settings_window_routes(router, runtime);
  bind_welcome_engine_routes(router, runtime);
  return router;
}

// Called by build_welcome_router on its own router as well, so a route added here appears in both
// windows' servers and must not be bound there a second time.
void bind_welcome_page_routes(Router& router, const AssociationActions& actions, Runtime& runtime) {
  router.bind("GET", "/app.css", embedded("text/css; charset=utf-8", "welcome/app.css"));
  router.bind("GET", "/welcome.js", [](Request&&, Reply reply) {
    reply(js_response(std::string(find_embedded_asset("welcome/welcome.js").value_or(""))));
  });
  router.bind("POST", "/_welcome/action", on_blocking_pool(runtime, welcome_action_handler(actions)));
}

}  // namespace quelto
