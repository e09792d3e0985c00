#pragma once
// Finds the route of a request path and the handler bound to its method. A server starts only with a
// handler bound to every method of every route (see HttpServer::start).
#include <concepts>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "server/http_types.h"
#include "server/route_table.h"

namespace quelto {

// Sends the one response of a request; may be called from any thread.
using Reply = std::function<void(Response)>;

// The record a typed handler takes from its route's body (see typed_handler.h); none for a handler
// that reads the body as text or not at all.
struct BodyUse {
  const std::type_info* record = nullptr;
  bool optional = false;  // takes the request also without a record
};

class Handler {
 public:
  Handler() = default;
  template <class Fn>
    requires(!std::same_as<std::remove_cvref_t<Fn>, Handler> && std::is_invocable_v<Fn&, Request&&, Reply>)
  Handler(Fn fn, BodyUse use = {}) : run_(std::move(fn)), use_(use) {}

  void operator()(Request&& request, Reply reply) const { run_(std::move(request), std::move(reply)); }
  explicit operator bool() const { return static_cast<bool>(run_); }
  const BodyUse& body_use() const { return use_; }

 private:
  std::function<void(Request&&, Reply)> run_;
  BodyUse use_;
};

class Router {
 public:
  explicit Router(std::span<const RouteSpec> routes);

  // Binds the handler of one method ("GET" or "POST") of a registered path. Binding a path or method
  // the table does not have, or a typed handler whose record is not its route's, is a programming
  // error and throws std::logic_error: routers are built at start, so no request can meet a handler
  // that expects another record than the one decoded for it.
  void bind(std::string_view method, std::string_view path, Handler handler);

  struct Found {
    const RouteSpec* route;
    const Handler* handler;  // null while the route is unbound; never in a started server
    std::map<std::string, std::string> params;
  };
  struct MethodNotAllowed {
    const RouteSpec* route;
  };
  struct NotFound {};
  using Match = std::variant<Found, MethodNotAllowed, NotFound>;

  // HEAD is served by a path's GET handler.
  Match find(std::string_view method, std::string_view path) const;

  // The methods and paths of the table that no handler is bound to yet, as "METHOD path".
  std::vector<std::string> unbound() const;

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

}  // namespace quelto
