#pragma once
// Handler forms for route modules: a handler that receives its decoded request record, a handler
// whose work blocks and therefore runs on the blocking pool, and one that waits on the network.
#include <any>
#include <exception>
#include <functional>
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

// Wraps a handler so that `spawn` runs it on a thread of the runtime's, off the event loop.
template <class Spawn>
Handler off_the_event_loop(Spawn spawn, Handler handler) {
  const BodyUse use = handler.body_use();
  auto run = [spawn = std::move(spawn), handler = std::move(handler)](Request&& request, Reply reply) {
    spawn([handler, request = std::move(request), reply = std::move(reply)]() mutable {
      try {
        handler(std::move(request), reply);
      } catch (const std::exception& error) {
        reply(Response::text(500, error.what()));  // ignored when the handler had answered already
      }
    });
  };
  return Handler(std::move(run), use);
}

// Wraps a handler so that it runs on the runtime's blocking pool instead of the event loop.
inline Handler on_blocking_pool(Runtime& runtime, Handler handler) {
  return off_the_event_loop([&runtime](std::function<void()> step) { runtime.spawn_blocking(std::move(step)); },
                            std::move(handler));
}

// For a handler that waits on the network: its own thread for long waits, so that slow outside
// servers never hold the blocking pool that file reads and renders share.
inline Handler on_long_wait_pool(Runtime& runtime, Handler handler) {
  return off_the_event_loop([&runtime](std::function<void()> step) { runtime.spawn_long_wait(std::move(step)); },
                            std::move(handler));
}

}  // namespace quelto
