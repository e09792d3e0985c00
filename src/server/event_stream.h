#pragma once
// Streams a tab's page events over an answered connection; server core only.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <boost/beast/core/tcp_stream.hpp>

#include "server/http_types.h"

namespace quelto {

// Writes the response head, "connected", then one event per message, with a keep-alive comment after
// each quiet spell of `keep_alive` (15 seconds in the program). Ends when the receiver lags or its channel closes, or on a write error.
boost::asio::awaitable<void> stream_page_events(boost::beast::tcp_stream& stream, Response response,
                                                 std::chrono::milliseconds keep_alive);

}  // namespace quelto
