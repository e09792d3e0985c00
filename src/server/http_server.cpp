#include "server/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>

#include "runtime/runtime.h"
#include "runtime/runtime_core.h"
#include "server/event_stream.h"
#include "server/guards.h"
#include "server/query.h"
#include "server/request_bodies.h"
#include "server/request_body.h"

namespace quelto {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::seconds kIdleTimeout{120};
constexpr std::chrono::seconds kBodyTimeout{120};
constexpr std::chrono::seconds kDrainTimeout{1};
constexpr std::uint32_t kHeaderLimit = 64 * 1024;

using Parser = http::request_parser<http::string_body>;

Request request_from_header(const Parser::value_type& message) {
  Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  std::string_view target = request.target;
  auto question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = parse_query(target.substr(question + 1));
  for (const auto& field : message) request.headers.add(std::string(field.name_string()), std::string(field.value()));
  return request;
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
  try {
    handler(std::move(request), [once](Response response) { once->send(std::move(response)); });
  } catch (const std::exception& error) {
    once->send(Response::text(500, error.what()));
  }
  once.reset();
  while (!slot->response) co_await slot->timer.async_wait(kNoThrow);
  co_return std::move(*slot->response);
}

awaitable<bool> write_response(beast::tcp_stream& stream, Response response, bool keep_alive, bool head) {
  http::response<http::string_body> message{static_cast<http::status>(response.status), 11};
  for (const auto& field : response.headers.fields()) message.insert(field.name, field.value);
  message.keep_alive(keep_alive);
  std::size_t length = response.body.size();
  if (!head) message.body() = std::move(response.body);
  message.content_length(length);
  auto [error, written] = co_await http::async_write(stream, message, kNoThrow);
  co_return !error && keep_alive;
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
  stream.expires_after(kBodyTimeout);
  auto [error, read] = co_await http::async_read(stream, buffer, parser, kNoThrow);
  stream.expires_never();
  if (!error) co_return BodyOutcome{.complete = true};
  if (error == http::error::body_limit) co_return BodyOutcome{.failure = body_too_large()};
  if (error == http::error::end_of_stream || error == asio::error::eof) co_return BodyOutcome{.connection_lost = true};
  co_return BodyOutcome{.failure = body_unreadable(error.message())};
}

}  // namespace

struct HttpServer::Core : std::enable_shared_from_this<HttpServer::Core> {
  Core(RuntimeCore& runtime_core, ServerSetup server_setup)
      : runtime(runtime_core), setup(std::move(server_setup)), acceptor(runtime_core.io) {}

  awaitable<void> accept_loop();
  awaitable<void> serve(tcp::socket socket);
  // One request; true when the connection stays open for the next.
  awaitable<bool> serve_one(beast::tcp_stream& stream, beast::flat_buffer& buffer, bool& body_left_unread);
  std::optional<Response> admission_rejection(const Request& request, bool& set_cookie) const;

  RuntimeCore& runtime;
  ServerSetup setup;
  tcp::acceptor acceptor;
  std::uint16_t port = 0;
};

awaitable<void> HttpServer::Core::accept_loop() {
  auto self = shared_from_this();
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(runtime.io), kNoThrow);
    if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (error) continue;
    auto executor = socket.get_executor();
    asio::co_spawn(executor, self->serve(std::move(socket)), asio::detached);
  }
}

awaitable<void> HttpServer::Core::serve(tcp::socket socket) {
  auto self = shared_from_this();
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  bool body_left_unread = false;
  while (co_await serve_one(stream, buffer, body_left_unread)) {
  }
  if (body_left_unread) {
    co_await close_gracefully(stream);
  } else {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }
}

std::optional<Response> HttpServer::Core::admission_rejection(const Request& request, bool& set_cookie) const {
  GuardVerdict verdict = guard_request(setup.token, port, request);
  if (verdict.rejection) return verdict.rejection;
  set_cookie = verdict.set_token_cookie;
  if (setup.tab_state) return require_tab_header(*setup.tab_state, request);
  return std::nullopt;
}

awaitable<bool> HttpServer::Core::serve_one(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                            bool& body_left_unread) {
  Parser parser;
  parser.header_limit(kHeaderLimit);
  parser.body_limit(boost::none);
  stream.expires_after(kIdleTimeout);
  auto [read_error, header_bytes] = co_await http::async_read_header(stream, buffer, parser, kNoThrow);
  if (read_error) co_return false;
  stream.expires_never();

  Request request = request_from_header(parser.get());
  const bool head = request.method == "HEAD";
  const bool body_pending = !parser.is_done();  // the head announced a body
  const bool wants_keep_alive = parser.get().keep_alive();
  // Answers given before the body is read close the connection: the unread body cannot be reused.
  auto answer_early = [&](Response response) -> awaitable<bool> {
    body_left_unread = body_pending;
    co_return co_await write_response(stream, std::move(response), wants_keep_alive && !body_pending, head);
  };

  bool set_cookie = false;
  if (auto rejection = admission_rejection(request, set_cookie)) co_return co_await answer_early(*rejection);

  Router::Match match = setup.router.find(request.method, request.path);
  if (std::holds_alternative<Router::NotFound>(match)) co_return co_await answer_early(Response::empty(404));
  if (std::holds_alternative<Router::MethodNotAllowed>(match)) co_return co_await answer_early(Response::empty(405));
  auto& found = std::get<Router::Found>(match);
  request.params = std::move(found.params);

  const BodyCodec* codec = request.method == "POST" ? body_codec_for(request.path) : nullptr;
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

  // (No co_await inside a conditional expression: g++ 12 miscompiles it.)
  Response response = not_implemented();
  if (found.handler) response = co_await run_handler(*found.handler, std::move(request));
  if (set_cookie) response.headers.add("set-cookie", token_cookie(setup.token));
  if (response.event_stream && !head) {
    co_await stream_page_events(stream, std::move(response), setup.event_keep_alive);
    co_return false;
  }
  response.event_stream.reset();
  co_return co_await write_response(stream, std::move(response), keep_alive, head);
}

HttpServer::HttpServer(std::shared_ptr<Core> core) : core_(std::move(core)) {}

HttpServer::~HttpServer() {
  asio::post(core_->acceptor.get_executor(), [core = core_] {
    boost::system::error_code ignored;
    core->acceptor.close(ignored);
  });
}

std::uint16_t HttpServer::port() const { return core_->port; }

std::expected<std::unique_ptr<HttpServer>, std::string> HttpServer::start(Runtime& runtime, ServerSetup setup,
                                                                          std::uint16_t port) {
  auto core = std::make_shared<Core>(runtime.core(), std::move(setup));
  boost::system::error_code error;
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  core->acceptor.open(endpoint.protocol(), error);
  if (!error) core->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) core->acceptor.bind(endpoint, error);
  if (!error) core->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return std::unexpected(error.message());
  core->port = core->acceptor.local_endpoint().port();
  asio::co_spawn(core->acceptor.get_executor(), core->accept_loop(), asio::detached);
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(core)));
}

}  // namespace quelto
