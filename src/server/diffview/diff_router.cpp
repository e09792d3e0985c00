/*
 * Binds the comparison window's handlers to a router made from the window's own route table. The
 * page and the content handler are given the same pair of files, so the texts match the names
 * shown. The icon is served through the blocking pool, while the page script is put together
 * directly in its handler.
 */
#include "server/diffview/diff_router.h"

#include <string>

#include "embedded_assets.h"
#include "server/diffview/diff_page.h"
#include "server/editorjs/editor_bundle.h"
#include "server/files/app_images.h"
#include "server/route_table.h"
#include "server/typed_handler.h"

namespace quelto {

Router build_diff_router(const ComparisonFiles& files, Runtime& runtime) {
  Router router(diff_routes());
  router.bind("GET", "/", diff_page_handler(files));
  router.bind("GET", "/_diff/content", diff_content_handler(files, runtime));
  router.bind("GET", "/diff.js", [](Request&&, Reply reply) {
    // The page's script builds on the read-only views it shares with the version history.
    std::string script(find_embedded_asset("preview/scripts/source-views.js").value_or(""));
    // Keeps the two scripts apart: without it, a last line that is a "//" comment with no line end
    // would swallow the first line of diff.js.
    script += "\n";
    script += find_embedded_asset("diff/diff.js").value_or("");
    Response response = Response::text(200, std::move(script));
    response.headers.set("content-type", "application/javascript; charset=utf-8");
    response.headers.add("cache-control", "no-store");
    reply(std::move(response));
  });
  router.bind("GET", "/_editorjs/cm6.js", serve_cm6_bundle());
  router.bind("GET", "/favicon.ico", on_blocking_pool(runtime, serve_app_icon()));
  return router;
}

}  // namespace quelto
