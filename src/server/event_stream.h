#pragma once
// Streams a tab's page events over an answered connection; server core only.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "server/event_stream_timing.h"
#include "server/http_types.h"

namespace quelto {

// Writes the response head, "connected", then one event per message, with a keep-alive comment after
// each quiet spell. Ends when the receiver lags or its channel closes, on a write error, and when a
// write does not finish within the deadline.
boost::asio::awaitable<void> stream_page_events(boost::beast::tcp_stream& stream, Response response,
                                                 EventStreamTiming timing);

}  // namespace quelto
