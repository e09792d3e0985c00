#pragma once
// Handler forms for route modules: a handler that receives its decoded request record, and a handler
// whose work blocks and therefore runs on the blocking pool.
#include <any>
#include <exception>
#include <optional>
#include <typeinfo>
#include <utility>

#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// fn(Request&&, T, Reply): the route's JSON body decoded as T before fn runs.
template <class T, class Fn>
Handler with_body(Fn fn) {
  auto run = [fn = std::move(fn)](Request&& request, Reply reply) {
    T body = std::any_cast<T>(std::move(request.decoded_body));
    fn(std::move(request), std::move(body), std::move(reply));
  };
  return Handler(std::move(run), BodyUse{&typeid(T), false});
}

// fn(Request&&, std::optional<T>, Reply) for the routes whose body is optional.
template <class T, class Fn>
Handler with_optional_body(Fn fn) {
  auto run = [fn = std::move(fn)](Request&& request, Reply reply) {
    std::optional<T> body;
    if (auto* decoded = std::any_cast<T>(&request.decoded_body)) body = std::move(*decoded);
    fn(std::move(request), std::move(body), std::move(reply));
  };
  return Handler(std::move(run), BodyUse{&typeid(T), true});
}

// Wraps a handler so that it runs on the runtime's blocking pool instead of the event loop.
inline Handler on_blocking_pool(Runtime& runtime, Handler handler) {
  const BodyUse use = handler.body_use();
  auto run = [&runtime, handler = std::move(handler)](Request&& request, Reply reply) {
    runtime.spawn_blocking([handler, request = std::move(request), reply = std::move(reply)]() mutable {
      try {
        handler(std::move(request), reply);
      } catch (const std::exception& error) {
        reply(Response::text(500, error.what()));  // ignored when the handler had answered already
      }
    });
  };
  return Handler(std::move(run), use);
}

}  // namespace quelto
