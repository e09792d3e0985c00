#include "server/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "runtime/runtime.h"
#include "runtime/runtime_core.h"
#include "server/document_files.h"
#include "server/event_stream.h"
#include "server/guards.h"
#include "server/pieces_body.h"
#include "server/query.h"
#include "server/request_body.h"
#include "server/request_target.h"
#include "util/document_writes.h"

namespace quelto {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::seconds kIdleTimeout{120};
// A connection that has not yet sent one whole request: a client that means it sends at once.
constexpr std::chrono::seconds kFirstRequestTimeout{10};
constexpr std::chrono::seconds kBodyTimeout{120};
constexpr std::chrono::seconds kDrainTimeout{1};
constexpr std::chrono::seconds kWriteTimeout{60};
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
// After a failed accept (descriptors or memory run out) the loop waits before it tries again, longer
// each time up to the last step, instead of spinning while nobody can be served.
constexpr std::chrono::milliseconds kFirstAcceptBackoff{5};
constexpr std::chrono::milliseconds kLastAcceptBackoff{500};
// A full house of connections waits for one to close; the time bounds a missed wake-up.
constexpr std::chrono::seconds kFullHouseRecheck{1};

using Parser = http::request_parser<http::string_body>;

std::optional<Request> request_from_header(const Parser::value_type& message, std::uint16_t port) {
  auto target = read_request_target(message.target(), port);
  if (!target) return std::nullopt;
  Request request;
  request.method = std::string(message.method_string());
  request.path = std::move(target->path);
  request.raw_query = std::move(target->query);
  request.query = parse_query(request.raw_query);
  for (const auto& field : message) request.headers.add(std::string(field.name_string()), std::string(field.value()));
  return request;
}

// The answer to a request head that could not be read, or nothing when the peer went away.
std::optional<Response> framing_rejection(const boost::system::error_code& error) {
  if (error.category() != http::make_error_code(http::error::bad_method).category()) return std::nullopt;
  switch (static_cast<http::error>(error.value())) {
    case http::error::end_of_stream:
    case http::error::partial_message:
    case http::error::short_read: return std::nullopt;
    case http::error::header_limit:
    case http::error::buffer_overflow: return Response::text(431, "request header fields too large");
    case http::error::bad_version: return Response::text(505, "HTTP version not supported");
    default: return Response::text(400, "bad request");
  }
}

bool expects_continue(const Parser::value_type& message) {
  return beast::iequals(message[http::field::expect], "100-continue");
}

// Where a handler's reply lands: the connection's coroutine waits on the timer until it is set. A reply
// dropped without being sent answers 500, so that no connection waits for ever.
struct ReplySlot {
  explicit ReplySlot(asio::any_io_executor executor) : timer(executor) {
    timer.expires_at(asio::steady_timer::time_point::max());
  }
  asio::steady_timer timer;
  std::optional<Response> response;
  // The thread running the handler, while it runs. A reply given on it before the handler returns (most
  // replies) is taken where it stands: the coroutine is that very call's caller, so neither a post back
  // to the connection nor a wake-up of another thread is needed.
  std::atomic<std::thread::id> handler_thread;
};

class ReplyOnce {
 public:
  explicit ReplyOnce(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
  ~ReplyOnce() {
    if (!sent_.exchange(true)) deliver(Response::text(500, "handler ended without an answer"));
  }
  void send(Response response) {
    if (!sent_.exchange(true)) deliver(std::move(response));
  }

 private:
  void deliver(Response response) {
    if (slot_->handler_thread.load() == std::this_thread::get_id()) {
      slot_->response = std::move(response);
      return;
    }
    asio::post(slot_->timer.get_executor(), [slot = slot_, response = std::move(response)]() mutable {
      slot->response = std::move(response);
      slot->timer.cancel();
    });
  }
  std::shared_ptr<ReplySlot> slot_;
  std::atomic<bool> sent_{false};
};

awaitable<Response> run_handler(const Handler& handler, Request request) {
  auto slot = std::make_shared<ReplySlot>(co_await asio::this_coro::executor);
  auto once = std::make_shared<ReplyOnce>(slot);
  slot->handler_thread = std::this_thread::get_id();
  try {
    handler(std::move(request), [once](Response response) { once->send(std::move(response)); });
  } catch (const std::exception& error) {
    once->send(Response::text(500, error.what()));
  }
  slot->handler_thread = std::thread::id();
  once.reset();
  while (!slot->response) co_await slot->timer.async_wait(kNoThrow);
  co_return std::move(*slot->response);
}

template <class Body>
awaitable<bool> write_message(beast::tcp_stream& stream, const Response& response, bool keep_alive,
                              std::uint64_t length, typename Body::value_type body) {
  http::response<Body> message{static_cast<http::status>(response.status), 11};
  for (const auto& field : response.headers.fields()) message.insert(field.name, field.value);
  message.set("x-content-type-options", "nosniff");
  message.keep_alive(keep_alive);
  message.body() = std::move(body);
  message.content_length(length);
  // A reader that stops reading loses its connection instead of holding the answer for ever.
  stream.expires_after(kWriteTimeout);
  auto [error, written] = co_await http::async_write(stream, message, kNoThrow);
  stream.expires_never();
  co_return !error && keep_alive;
}

awaitable<bool> write_response(beast::tcp_stream& stream, Response response, bool keep_alive, bool head) {
  if (response.body_pieces) {
    const std::uint64_t length = PiecesBody::size(*response.body_pieces);
    if (!head)
      co_return co_await write_message<PiecesBody>(stream, response, keep_alive, length, std::move(*response.body_pieces));
    co_return co_await write_message<http::string_body>(stream, response, keep_alive, length, {});
  }
  const std::uint64_t length = response.body.size();
  std::string body = head ? std::string() : std::move(response.body);
  co_return co_await write_message<http::string_body>(stream, response, keep_alive, length, std::move(body));
}

// After an answer given without reading the body: stop sending, let the peer's remaining bytes drain
// briefly so the answer is not lost to a reset, then close.
awaitable<void> close_gracefully(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.expires_after(kDrainTimeout);
  std::array<char, 16 * 1024> sink;
  for (;;) {
    auto [error, read] = co_await stream.async_read_some(asio::buffer(sink), kNoThrow);
    if (error) break;
  }
  stream.socket().close(ignored);
}

struct BodyOutcome {
  bool complete = false;  // the whole body was read (or there was none)
  bool connection_lost = false;
  std::optional<BodyRejection> failure;
};

constexpr std::size_t kLargeBodyBytes = 16 * 1024;
constexpr std::size_t kBodyReadBytes = 64 * 1024;

// Reads the body within the route's limit. An announced length over the limit is refused before a
// byte is read; a client that waits for "100 Continue" gets it only when the body will be read.
awaitable<BodyOutcome> receive_body(beast::tcp_stream& stream, beast::flat_buffer& buffer, Parser& parser,
                                    std::size_t limit) {
  if (parser.is_done()) co_return BodyOutcome{.complete = true};
  if (auto length = parser.content_length(); length && *length > limit)
    co_return BodyOutcome{.failure = body_too_large()};
  if (expects_continue(parser.get())) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    auto [error, written] = co_await asio::async_write(stream, asio::buffer(kContinue), kNoThrow);
    if (error) co_return BodyOutcome{.connection_lost = true};
  }
  parser.body_limit(limit);
  // Beast reads a body through the connection's buffer as far as its free room goes: a buffer sized
  // for request heads takes a large body in reads of a few hundred bytes, each with its own wake-up
  // and timer (1,700 of them for a 1 MiB save). A large body gets room for 64 KiB a read, given back
  // once it is in.
  const auto length = parser.content_length();
  const bool large = !length || *length > kLargeBodyBytes;
  if (large) buffer.reserve(kBodyReadBytes);
  stream.expires_after(kBodyTimeout);
  auto [error, read] = co_await http::async_read(stream, buffer, parser, kNoThrow);
  stream.expires_never();
  if (large) buffer.shrink_to_fit();
  if (!error) co_return BodyOutcome{.complete = true};
  if (error == http::error::body_limit) co_return BodyOutcome{.failure = body_too_large()};
  if (error == http::error::end_of_stream || error == asio::error::eof) co_return BodyOutcome{.connection_lost = true};
  co_return BodyOutcome{.failure = body_unreadable(error.message())};
}

// Connections may take three quarters of the descriptors; the rest stays for files, the database,
// pipes and the accept itself, so that a crowd of clients cannot starve the program of descriptors.
std::size_t connection_cap() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 16;
  return std::max<std::size_t>(8, limit.rlim_cur / 4 * 3);
}

// One open connection as the accept loop sees it. `stream` is set and cleared on the connection's own
// loop, which has one thread, and a close is posted there, so the two never meet.
struct ConnectionSlot {
  asio::any_io_executor executor;
  beast::tcp_stream* stream = nullptr;
  std::list<std::shared_ptr<ConnectionSlot>>::iterator place;
  bool listed = false;
};

// Connections that have not shown the token yet, oldest first. When every slot is taken, the oldest
// of them is closed for each newcomer: local processes without the token cannot lock the owner out
// by holding connections open, while connections that showed it are never closed for room.
class Strangers {
 public:
  void add(const std::shared_ptr<ConnectionSlot>& slot) {
    std::lock_guard lock(mutex_);
    slot->place = list_.insert(list_.end(), slot);
    slot->listed = true;
  }
  void remove(ConnectionSlot& slot) {
    std::lock_guard lock(mutex_);
    if (!slot.listed) return;
    list_.erase(slot.place);
    slot.listed = false;
  }
  bool any() const {
    std::lock_guard lock(mutex_);
    return !list_.empty();
  }
  void close_oldest() {
    std::shared_ptr<ConnectionSlot> oldest;
    {
      std::lock_guard lock(mutex_);
      if (list_.empty()) return;
      oldest = list_.front();
      list_.pop_front();
      oldest->listed = false;
    }
    asio::post(oldest->executor, [oldest] {
      boost::system::error_code ignored;
      if (oldest->stream != nullptr) oldest->stream->socket().close(ignored);
    });
  }

 private:
  mutable std::mutex mutex_;
  std::list<std::shared_ptr<ConnectionSlot>> list_;
};

}  // namespace

struct HttpServer::Core : std::enable_shared_from_this<HttpServer::Core> {
  Core(RuntimeCore& runtime_core, ServerSetup server_setup)
      : runtime(runtime_core),
        setup(std::move(server_setup)),
        acceptor(runtime_core.next_loop()),
        accept_pause(acceptor.get_executor()) {}

  awaitable<void> accept_loop();
  // Accepts, without waiting, the connections already queued into `next`, which is given a new
  // socket on the next loop each time it is used; an error other than "none waiting".
  boost::system::error_code accept_waiting(tcp::socket& next);
  void start_connection(tcp::socket socket);
  // Waits on the acceptor's loop; a closing connection or the server's end cuts the wait short.
  awaitable<void> pause_accepting(std::chrono::milliseconds how_long);
  void connection_closed();
  void stop();
  awaitable<void> serve(tcp::socket socket);
  // One request; true when the connection stays open for the next. `slot` leaves the strangers once a
  // request on it carries the token.
  awaitable<bool> serve_one(beast::tcp_stream& stream, beast::flat_buffer& buffer, ConnectionSlot& slot,
                            std::chrono::seconds head_timeout, bool& body_left_unread);
  // Room for one more connection: below the cap, or by closing the oldest stranger.
  bool make_room();
  // The guard and the tab check with the facts of the route the request matched (null: none).
  std::optional<Response> admission_rejection(const Request& request, const RouteSpec* route) const;

  RuntimeCore& runtime;
  ServerSetup setup;
  tcp::acceptor acceptor;
  asio::steady_timer accept_pause;
  const std::size_t max_connections = connection_cap();
  std::atomic<std::size_t> open_connections{0};
  Strangers strangers;
  std::uint16_t port = 0;
};

awaitable<void> HttpServer::Core::pause_accepting(std::chrono::milliseconds how_long) {
  accept_pause.expires_after(how_long);
  co_await accept_pause.async_wait(kNoThrow);
}

void HttpServer::Core::connection_closed() {
  if (open_connections.fetch_sub(1) == max_connections)
    asio::post(acceptor.get_executor(), [self = shared_from_this()] { self->accept_pause.cancel(); });
}

void HttpServer::Core::stop() {
  asio::post(acceptor.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor.close(ignored);
    self->accept_pause.cancel();
  });
}

awaitable<void> HttpServer::Core::accept_loop() {
  auto self = shared_from_this();
  auto backoff = kFirstAcceptBackoff;
  // Each loop has one thread, so a connection's steps never run at once without a strand. A loop's
  // turn is taken only by a socket that got a connection: a turn spent on a try that found none
  // would send every lone client to the same loops.
  tcp::socket next(runtime.next_loop());
  while (acceptor.is_open()) {
    if (open_connections.load() >= max_connections && !strangers.any()) {
      co_await pause_accepting(kFullHouseRecheck);
      continue;
    }
    auto [error] = co_await acceptor.async_accept(next, kNoThrow);
    if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (!error) {
      // The house may have filled between the check above and this accept: the newcomer then
      // waits for room as the queued ones do.
      while (!make_room() && acceptor.is_open()) co_await pause_accepting(kFullHouseRecheck);
      if (!acceptor.is_open()) co_return;
      start_connection(std::exchange(next, tcp::socket(runtime.next_loop())));
      // Take every connection already waiting: one accept per turn of a busy loop would leave a
      // crowd of new clients queued behind every request of the established ones.
      error = accept_waiting(next);
    }
    if (error) {
      co_await pause_accepting(backoff);
      backoff = std::min(backoff * 2, kLastAcceptBackoff);
      continue;
    }
    backoff = kFirstAcceptBackoff;
  }
}

bool HttpServer::Core::make_room() {
  if (open_connections.load() < max_connections) return true;
  if (!strangers.any()) return false;
  // The closed connection gives its descriptor back a moment later; until then one more is open.
  strangers.close_oldest();
  return true;
}

boost::system::error_code HttpServer::Core::accept_waiting(tcp::socket& next) {
  boost::system::error_code error;
  // Only free slots: a stranger is closed for a newcomer that is there, never for one that may come.
  while (open_connections.load() < max_connections) {
    acceptor.accept(next, error);
    if (error == asio::error::would_block || error == asio::error::try_again) return {};
    if (error) return error;
    start_connection(std::exchange(next, tcp::socket(runtime.next_loop())));
  }
  return {};
}

void HttpServer::Core::start_connection(tcp::socket socket) {
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  ++open_connections;
  auto executor = socket.get_executor();
  asio::co_spawn(executor, serve(std::move(socket)), [self = shared_from_this()](std::exception_ptr) {
    self->connection_closed();
  });
}

awaitable<void> HttpServer::Core::serve(tcp::socket socket) {
  auto self = shared_from_this();
  beast::tcp_stream stream(std::move(socket));
  auto slot = std::make_shared<ConnectionSlot>(ConnectionSlot{.executor = stream.get_executor(), .stream = &stream});
  strangers.add(slot);
  beast::flat_buffer buffer;
  bool body_left_unread = false;
  auto head_timeout = kFirstRequestTimeout;
  while (co_await serve_one(stream, buffer, *slot, head_timeout, body_left_unread)) {
    head_timeout = kIdleTimeout;
    // Queue behind the other connections before reading the next request: when the request is
    // already there the read completes at once, and busy keep-alive clients would otherwise keep
    // the I/O threads to themselves while connections that wait on the poller starve.
    co_await asio::post(stream.get_executor(), asio::use_awaitable);
  }
  if (body_left_unread) {
    co_await close_gracefully(stream);
  } else {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }
  strangers.remove(*slot);
  slot->stream = nullptr;
}

std::optional<Response> HttpServer::Core::admission_rejection(const Request& request, const RouteSpec* route) const {
  if (auto rejection = guard_request(setup.token, port, request, route ? route->access : Access::token))
    return rejection;
  if (setup.tab_state) return require_tab_header(*setup.tab_state, request, route ? route->tab_rule : TabRule::by_path);
  return std::nullopt;
}

awaitable<bool> HttpServer::Core::serve_one(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                            ConnectionSlot& slot, std::chrono::seconds head_timeout,
                                            bool& body_left_unread) {
  Parser parser;
  parser.header_limit(kHeaderLimit);
  parser.body_limit(boost::none);
  stream.expires_after(head_timeout);
  auto [read_error, header_bytes] = co_await http::async_read_header(stream, buffer, parser, kNoThrow);
  stream.expires_never();
  // A head that cannot be read leaves no request boundary to go on from: answer, then close.
  auto refuse_framing = [&](Response response) -> awaitable<bool> {
    body_left_unread = true;
    co_return co_await write_response(stream, std::move(response), false, false);
  };
  if (read_error) {
    if (auto rejection = framing_rejection(read_error)) co_return co_await refuse_framing(std::move(*rejection));
    co_return false;
  }
  if (parser.get().version() != 10 && parser.get().version() != 11)
    co_return co_await refuse_framing(Response::text(505, "HTTP version not supported"));
  std::optional<Request> read = request_from_header(parser.get(), port);
  if (!read) co_return co_await refuse_framing(Response::text(400, "invalid request target"));

  Request request = std::move(*read);
  if (carries_access_token(request.headers, setup.token)) strangers.remove(slot);
  const bool head = request.method == "HEAD";
  const bool body_pending = !parser.is_done();  // the head announced a body
  const bool wants_keep_alive = parser.get().keep_alive();
  // Answers given before the body is read close the connection: the unread body cannot be reused.
  auto answer_early = [&](Response response) -> awaitable<bool> {
    body_left_unread = body_pending;
    co_return co_await write_response(stream, std::move(response), wants_keep_alive && !body_pending, head);
  };

  // The route is found first for its facts, but the guards answer before a 404 or 405 does.
  Router::Match match = setup.router.find(request.method, request.path);
  const RouteSpec* route = nullptr;
  if (auto* found = std::get_if<Router::Found>(&match)) route = found->route;
  if (auto* refused = std::get_if<Router::MethodNotAllowed>(&match)) route = refused->route;
  if (auto rejection = admission_rejection(request, route)) co_return co_await answer_early(std::move(*rejection));
  if (std::holds_alternative<Router::NotFound>(match)) co_return co_await answer_early(Response::empty(404));
  if (std::holds_alternative<Router::MethodNotAllowed>(match)) co_return co_await answer_early(Response::empty(405));
  auto& found = std::get<Router::Found>(match);
  request.params = std::move(found.params);
  std::optional<DocumentWrite> under_way;
  if (found.route->writes == Writes::document) under_way.emplace();

  const BodyCodec* codec = request.method == "POST" && route->body.decode ? &route->body : nullptr;
  if (codec && !is_json_content_type(request.headers.first("content-type")) && codec->answers(wrong_content_type()))
    co_return co_await answer_early(wrong_content_type().response());

  BodyOutcome body = co_await receive_body(stream, buffer, parser, found.route->body_limit);
  if (body.connection_lost) co_return false;
  // Past this point the answer keeps the connection only when the body was read in full.
  body_left_unread = !body.complete;
  const bool keep_alive = wants_keep_alive && body.complete;

  if (body.failure && (!codec || codec->answers(*body.failure)))
    co_return co_await write_response(stream, body.failure->response(), false, head);
  if (body.complete) request.body = std::move(parser.get().body());
  if (codec && !body.failure) {
    auto decoded = decode_body(*codec, request.headers, request.body);
    if (decoded) {
      request.decoded_body = std::move(*decoded);
    } else if (codec->answers(decoded.error())) {
      co_return co_await write_response(stream, decoded.error().response(), keep_alive, head);
    }
  }

  Response response = co_await run_handler(*found.handler, std::move(request));
  if (serves_document_files(*found.route)) confine_document_file(response);
  if (response.event_stream && !head) {
    response.headers.add("x-content-type-options", "nosniff");
    co_await stream_page_events(stream, std::move(response), setup.event_timing);
    co_return false;
  }
  response.event_stream.reset();
  co_return co_await write_response(stream, std::move(response), keep_alive, head);
}

HttpServer::HttpServer(std::shared_ptr<Core> core) : core_(std::move(core)) {}

HttpServer::~HttpServer() { core_->stop(); }

std::uint16_t HttpServer::port() const { return core_->port; }

std::expected<std::unique_ptr<HttpServer>, std::string> HttpServer::start(Runtime& runtime, ServerSetup setup,
                                                                          std::uint16_t port) {
  // A request must never meet a route without its handler: a router that misses one is a build fault.
  if (const auto missing = setup.router.unbound(); !missing.empty())
    return std::unexpected("the router has no handler for " + missing.front());
  auto core = std::make_shared<Core>(runtime.core(), std::move(setup));
  boost::system::error_code error;
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  core->acceptor.open(endpoint.protocol(), error);
  if (!error) core->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) core->acceptor.bind(endpoint, error);
  if (!error) core->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) core->acceptor.non_blocking(true, error);
  if (error) return std::unexpected(error.message());
  core->port = core->acceptor.local_endpoint().port();
  asio::co_spawn(core->acceptor.get_executor(), core->accept_loop(), asio::detached);
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(core)));
}

}  // namespace quelto
