#include "server/reload/reload_route.h"

#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "tab_render/tab_render.h"

namespace quelto {

Handler reload_handler(std::shared_ptr<AppState> state, Runtime& runtime) {
  return on_blocking_pool(runtime, [state = std::move(state)](Request&& request, Reply reply) {
    // A blank tab has no document to render again.
    if (const auto tab = tab_from_header(*state, request.headers); !tab_is_blank(*tab)) on_document_changed(*tab);
    reply(Response::json(200, R"({"ok":true})"));
  });
}

}  // namespace quelto
