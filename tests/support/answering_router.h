#pragma once
// A router of a route table whose every route answers one status: for tests of what happens before a
// handler (framing, guard, body limits, connection caps), where a server needs a complete router.
#include <span>

#include "server/router.h"

namespace quelto::testing {

inline Router answering_router(std::span<const RouteSpec> routes, unsigned status) {
  Router router(routes);
  for (const auto& route : routes) {
    for (std::string_view method : {"GET", "POST"}) {
      if (allows(route.methods, method))
        router.bind(method, route.path, [status](Request&&, Reply reply) { reply(Response::empty(status)); });
    }
  }
  return router;
}

}  // namespace quelto::testing
