/*
 * Connects the two preview addresses to their handlers; local files are examined on the blocking
 * pool, while the web handler receives the runtime and the system's resolver and block rule.
 */
#include "server/linkpreview/link_preview_routes.h"

#include "server/linkpreview/file_preview.h"
#include "server/linkpreview/web_preview.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"

namespace quelto {

void bind_link_preview_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("GET", "/_linkpreview/file", on_blocking_pool(runtime, [state](Request&& request, Reply reply) {
                auto href = request.query.find("href");
                // A missing parameter becomes an empty view, which file_link_preview answers as a
                // missing link.
                reply(file_link_preview(tab_from_header(*state, request.headers)->md_file->copy(),
                                        href == request.query.end() ? std::string_view() : href->second));
              }));
  router.bind("GET", "/_linkpreview/web", web_preview_handler(runtime, system_preview_network()));
}

}  // namespace quelto
