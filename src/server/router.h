#pragma once
// Finds the route of a request path and the handler bound to its method. Routes whose module is not
// built yet stay unbound and answer 501 (see unbound_routes() in build_router.h).
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/http_types.h"
#include "server/route_table.h"

namespace quelto {

// Sends the one response of a request; may be called from any thread.
using Reply = std::function<void(Response)>;
using Handler = std::function<void(Request&&, Reply)>;

class Router {
 public:
  explicit Router(std::span<const RouteSpec> routes);

  // Binds the handler of one method ("GET" or "POST") of a registered path. Binding a path or method
  // the table does not have is a programming error and throws std::logic_error.
  void bind(std::string_view method, std::string_view path, Handler handler);

  struct Found {
    const RouteSpec* route;
    const Handler* handler;  // null while the route is unbound
    std::map<std::string, std::string> params;
  };
  struct MethodNotAllowed {};
  struct NotFound {};
  using Match = std::variant<Found, MethodNotAllowed, NotFound>;

  // HEAD is served by a path's GET handler.
  Match find(std::string_view method, std::string_view path) const;

 private:
  struct Entry {
    const RouteSpec* route;
    std::vector<std::string_view> segments;  // of the route's pattern
    Handler get;
    Handler post;
  };
  Entry* entry_for(std::string_view path);

  std::vector<Entry> entries_;
};

// The answer of a route whose handler is not built yet.
Response not_implemented();

}  // namespace quelto
