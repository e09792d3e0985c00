// The event stream and the missed-event resync over the real server.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app_state/page_events.h"
#include "server/tab_lookup.h"
#include "support/test_server.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::HttpConnection;
using testing::TestServer;

struct OpenStream {
  OpenStream(TestServer& server, const std::string& target) : connection(server.port()) {
    auto head = connection.start(server.authorised("GET", target));
    status = head.status;
    content_type = head.header("content-type").value_or("");
    cache_control = head.header("cache-control").value_or("");
    first = connection.next_event(5s).value_or("");
  }
  HttpConnection connection;
  unsigned status = 0;
  std::string content_type, cache_control, first;
};

bool listener_leaves(const TabState& tab) {
  return testing::wait_until([&] { return tab.page_events.receiver_count() == 0; });
}

// The stream is subscribed once "connected" has arrived, so a send after it is seen.
TEST(EventStream, ConnectedFirstThenEveryEventOfItsTab) {
  TestServer server(2);
  auto tab2 = tab_by_id(server.state(), 2);
  OpenStream page(server, "/_events?tab=2");
  OpenStream frame(server, "/_events?tab=2");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/event-stream");
  EXPECT_EQ(page.cache_control, "no-cache");
  EXPECT_EQ(page.first, "data: connected\n\n");

  broadcast_event(*tab2, "reload");
  broadcast_event(*tab2, "live-select:{\"a\":1}\nsecond line");
  for (auto* stream : {&page, &frame}) {
    EXPECT_EQ(stream->connection.next_event(5s), "data: reload\n\n");
    EXPECT_EQ(stream->connection.next_event(5s), "data: live-select:{\"a\":1}\ndata: second line\n\n");
  }
  EXPECT_FALSE(tab2->sse_missed);
}

TEST(EventStream, UnknownOrMissingTabFollowsTheActiveTab) {
  TestServer server(3);
  server.state().active_index = 2;
  OpenStream unknown(server, "/_events?tab=99");
  OpenStream missing(server, "/_events");
  broadcast_event(*tab_by_id(server.state(), 3), "doc-switch");
  EXPECT_EQ(unknown.connection.next_event(5s), "data: doc-switch\n\n");
  EXPECT_EQ(missing.connection.next_event(5s), "data: doc-switch\n\n");
}

TEST(EventStream, AnEventSentBeforeTheStreamOpenedIsNotDelivered) {
  TestServer server(1);
  broadcast_event(*tab_by_id(server.state(), 1), "reload");
  OpenStream stream(server, "/_events?tab=1");
  broadcast_event(*tab_by_id(server.state(), 1), "re-render");
  EXPECT_EQ(stream.connection.next_event(5s), "data: re-render\n\n");
}

TEST(EventStream, QuietStreamCarriesKeepAliveComments) {
  TestServer server(1, {.keep_alive = 100ms});
  OpenStream stream(server, "/_events?tab=1");
  EXPECT_EQ(stream.connection.next_event(2s), ":\n\n");
  broadcast_event(*tab_by_id(server.state(), 1), "reload");
  // More keep-alives may come first when this thread is slow to send.
  std::optional<std::string> next;
  EXPECT_TRUE(testing::wait_until([&] { return (next = stream.connection.next_event(2s)) != ":\n\n"; }));
  EXPECT_EQ(next, "data: reload\n\n");
}

TEST(EventStream, EndsWhenItsTabCloses) {
  TestServer server(2);
  OpenStream stream(server, "/_events?tab=2");
  server.state().tabs.write([](TabList& tabs) { tabs.pop_back(); });
  EXPECT_TRUE(stream.connection.stream_ends(5s));
}

// A page that closed its stream no longer counts as listening, well before any keep-alive write
// would find out: an event sent then marks the tab missed instead of vanishing into the dead socket.
TEST(EventStream, APageThatLeavesStopsListeningAtOnce) {
  TestServer server(1);
  auto tab = tab_by_id(server.state(), 1);
  auto page = std::make_unique<OpenStream>(server, "/_events?tab=1");
  ASSERT_EQ(page->first, "data: connected\n\n");
  ASSERT_EQ(tab->page_events.receiver_count(), 1u);
  page.reset();
  EXPECT_TRUE(listener_leaves(*tab));
  broadcast_event(*tab, "reload");
  EXPECT_TRUE(tab->sse_missed);
}

TEST(EventStream, AStreamThatFallsSeventeenMessagesBehindEnds) {
  TestServer server(1);
  auto tab = tab_by_id(server.state(), 1);
  HttpConnection reader(server.port(), 4096);
  reader.start(server.authorised("GET", "/_events?tab=1"));
  ASSERT_EQ(reader.next_event(5s), "data: connected\n\n");
  // A message larger than the socket buffers stalls the server's write while we read no more than
  // its start; the seventeen sent behind it overrun the ring. Its first bytes show the server has
  // taken it from the ring before they are sent.
  broadcast_event(*tab, std::string(16 * 1024 * 1024, 'x'));
  ASSERT_TRUE(reader.sees("data: xxxx", 10s));
  for (int i = 0; i < 17; ++i) broadcast_event(*tab, "reload");
  auto big = reader.next_event(10s);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), 16u * 1024 * 1024 + 8);
  EXPECT_TRUE(reader.stream_ends(5s));
}

// A reader that stops reading cannot hold its stream for ever: a write still waiting at the deadline
// ends the stream, and the tab counts as unheard again.
TEST(EventStream, AReaderThatStopsReadingLosesItsStreamAtTheWriteDeadline) {
  TestServer server(1, {.write_deadline = 300ms});
  auto tab = tab_by_id(server.state(), 1);
  HttpConnection reader(server.port(), 4096);
  reader.start(server.authorised("GET", "/_events?tab=1"));
  ASSERT_EQ(reader.next_event(5s), "data: connected\n\n");
  broadcast_event(*tab, std::string(16 * 1024 * 1024, 'x'));  // more than the socket buffers hold
  EXPECT_TRUE(listener_leaves(*tab));
  broadcast_event(*tab, "reload");
  EXPECT_TRUE(tab->sse_missed);
}

TEST(Resync, AMissedEventIsAnsweredOnceAsReloadAndASettingsChangeAsSettings) {
  TestServer server(2);
  auto tab2 = tab_by_id(server.state(), 2);
  broadcast_event(*tab2, "tabs-changed");
  broadcast_event(*tab2, "open-failed:x");
  auto resync = [&](std::string tab) {
    auto request = server.authorised("GET", "/_tabs/resync");
    request.headers.back().second = tab;
    return server.send(request);
  };
  EXPECT_EQ(resync("2").body, R"({"reload":false,"settings":false})");
  broadcast_event(*tab2, "reload");
  EXPECT_EQ(resync("1").body, R"({"reload":false,"settings":false})");
  auto reply = resync("2");
  EXPECT_EQ(reply.body, R"({"reload":true,"settings":false})");
  EXPECT_EQ(reply.header("content-type"), "application/json");
  EXPECT_EQ(resync("2").body, R"({"reload":false,"settings":false})");
  broadcast_event(*tab2, "lang-changed:de");
  EXPECT_EQ(resync("2").body, R"({"reload":true,"settings":true})");
  EXPECT_EQ(resync("2").body, R"({"reload":false,"settings":false})");
}

}  // namespace
}  // namespace quelto
