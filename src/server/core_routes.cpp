/*
 * Both handlers find the tab again on each request, one from the query and the other from the
 * headers. The stream handler hands over a subscription instead of a body; the resync handler
 * answers from two marks on the tab.
 */
#include "server/core_routes.h"

#include <fmt/format.h>

#include "server/tab_lookup.h"

namespace quelto {

Handler events_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    auto tab = tab_from_query(*state, request.query);
    Response response;
    response.headers.add("content-type", "text/event-stream");
    response.headers.add("cache-control", "no-cache");
    response.event_stream = tab->page_events.subscribe();
    reply(std::move(response));
  };
}

Handler resync_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto tab = tab_from_header(*state, request.headers);
    // Reading and clearing are one atomic step, so a mark set at the same moment is either
    // reported now or kept for the next call.
    const bool missed = tab->sse_missed.exchange(false);
    const bool settings = tab->settings_missed.exchange(false);
    reply(Response::json(200, fmt::format(R"({{"reload":{},"settings":{}}})", missed, settings)));
  };
}

}  // namespace quelto
