/*
 * Binds the extension endpoints to their handlers. The runtime goes to all of them, the shared
 * application state only to the API handler.
 */
#include "server/ext/ext_routes.h"

#include "server/ext/ext_api.h"
#include "server/ext/ext_file_route.h"
#include "server/ext_store/store_ops.h"

namespace quelto {

void bind_ext_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("POST", "/_ext/api", ext_api_handler(state, runtime));
  router.bind("GET", "/_ext/store", ext_store_list_handler(runtime));
  router.bind("GET", "/_ext/:id/*file", ext_file_handler(runtime));
}

}  // namespace quelto
