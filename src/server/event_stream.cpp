#include "server/event_stream.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <chrono>

#include "runtime/page_event_channel.h"
#include "server/sse_format.h"

namespace quelto {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// What the wake-ups share with the stream's loop; they may outlive its frame for a moment.
struct StreamWaker {
  explicit StreamWaker(const asio::any_io_executor& executor) : timer(executor) {}
  asio::steady_timer timer;
  bool peer_gone = false;
  char probe = 0;
};

// A page that goes away ends its stream at once, not at the next write: until then its receiver
// would count as a listening page, and events sent meanwhile would neither arrive nor mark the tab's
// sse_missed. A page sends nothing on this connection, so any read completion means it is gone.
void watch_for_peer_close(beast::tcp_stream& stream, const std::shared_ptr<StreamWaker>& waker) {
  stream.socket().async_read_some(asio::buffer(&waker->probe, 1),
                                  [waker](const boost::system::error_code&, std::size_t) {
                                    waker->peer_gone = true;
                                    waker->timer.cancel();
                                  });
}

}  // namespace

asio::awaitable<void> stream_page_events(beast::tcp_stream& stream, Response response, EventStreamTiming timing) {
  std::shared_ptr<PageEventReceiver> receiver = std::move(response.event_stream);
  http::response<http::empty_body> head{static_cast<http::status>(response.status), 11};
  for (const auto& field : response.headers.fields()) head.insert(field.name, field.value);
  head.chunked(true);
  http::response_serializer<http::empty_body> serializer{head};
  // The deadline closes the socket when it passes; that also ends the peer watch below.
  stream.expires_after(timing.write_deadline);
  auto [head_error, head_written] = co_await http::async_write_header(stream, serializer, kNoThrow);
  if (head_error) co_return;

  auto write_chunk = [&](std::string_view text) -> asio::awaitable<bool> {
    stream.expires_after(timing.write_deadline);
    auto [error, written] = co_await asio::async_write(stream, http::make_chunk(asio::buffer(text)), kNoThrow);
    stream.expires_never();
    co_return !error;
  };

  if (!co_await write_chunk(sse_event("connected"))) co_return;
  auto last_write = std::chrono::steady_clock::now();
  auto waker = std::make_shared<StreamWaker>(co_await asio::this_coro::executor);
  watch_for_peer_close(stream, waker);
  for (;;) {
    if (waker->peer_gone) co_return;
    page_channel::Received received = receiver->try_recv();
    if (auto* text = std::get_if<std::string>(&received)) {
      if (!co_await write_chunk(sse_event(*text))) co_return;
      last_write = std::chrono::steady_clock::now();
      continue;
    }
    if (!std::holds_alternative<page_channel::Empty>(received)) break;  // lagged or closed
    waker->timer.expires_at(last_write + timing.keep_alive);
    receiver->notify_when_ready([waker] { asio::post(waker->timer.get_executor(), [waker] { waker->timer.cancel(); }); });
    auto [wait_error] = co_await waker->timer.async_wait(kNoThrow);
    if (!wait_error && !waker->peer_gone) {
      if (!co_await write_chunk(kSseKeepAlive)) co_return;
      last_write = std::chrono::steady_clock::now();
    }
  }
  stream.expires_after(timing.write_deadline);
  co_await asio::async_write(stream, http::make_chunk_last(), kNoThrow);
}

}  // namespace quelto
