// The download client against a loopback server that misbehaves on purpose: one table of the ways
// a request ends under the policies the program uses.
#include "http_fetch/http_fetch.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "support/scripted_server.h"

namespace quelto {
namespace {

using Kind = HttpFailure::Kind;
using testing::ScriptedAnswer;
using testing::ScriptedServer;

// Builds a raw response. The headers text must end in CRLF, since the Connection line is appended
// straight to it. No Content-Length is added here, which lets a caller leave it out or declare a
// wrong one.
std::string answer(const std::string& status_line, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status_line + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}
// Declares the true body size, for answers that should arrive whole.
std::string with_length(const std::string& status_line, const std::string& body) {
  return answer(status_line, "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}
std::string redirect_to(const std::string& location) {
  return answer("302 Found", "Location: " + location + "\r\nContent-Length: 0\r\n", "");
}

// Started on first use and shared by the tests that call it. The handler looks up the request path
// in a fixed table of raw answers, so a reply does not depend on earlier requests.
ScriptedServer& server() {
  static ScriptedServer instance([](const testing::ScriptedRequest& request) -> ScriptedAnswer {
    static const std::map<std::string, std::string> answers = {
        {"/page", with_length("200 OK", "hello")},
        {"/missing", with_length("404 Not Found", "<html>gone</html>")},
        {"/interim", "HTTP/1.1 100 Continue\r\n\r\n" + with_length("200 OK", "after")},
        {"/moved", redirect_to("/page")},
        // A redirect's own head is passed over, whatever length it declares.
        {"/moved-big", answer("301 Moved Permanently", "Location: /page\r\nContent-Length: 4000\r\n", std::string(4000, 'r'))},
        {"/hop1", redirect_to("/hop2")},
        {"/hop2", redirect_to("/hop3")},
        {"/hop3", redirect_to("/page")},
        {"/to-file", redirect_to("file:///etc/hostname")},
        {"/to-ftp", redirect_to("ftp://127.0.0.1/page")},
        {"/declared-big", answer("200 OK", "Content-Length: 1000\r\n", std::string(1000, 'd'))},
        {"/streamed-big", answer("200 OK", "", std::string(1000, 's'))},
        {"/short", answer("200 OK", "Content-Length: 100\r\n", std::string(40, 'c'))},
        {"/empty", with_length("200 OK", "")},
    };
    // An unknown path gets a 404 with an empty body, unlike /missing, whose 404 carries 17 bytes.
    const auto found = answers.find(request.path);
    return {.bytes = found != answers.end() ? found->second : with_length("404 Not Found", "")};
  });
  return instance;
}

// The policies share a cap of 100 bytes and differ in one setting each. What kPlain leaves at its
// defaults shows in the table: error statuses are refused, redirects are followed and an empty
// body is accepted.
constexpr HttpPolicy kPlain{.max_body = 100};
constexpr HttpPolicy kNoRedirects{.max_body = 100, .max_redirects = 0};
constexpr HttpPolicy kTwoRedirects{.max_body = 100, .max_redirects = 2};
constexpr HttpPolicy kAnyStatus{.max_body = 100, .success_only = false};
constexpr HttpPolicy kNonEmpty{.max_body = 100, .refuse_empty = true};

// One request and its expected end. The body is compared on success alone, declared and received
// on failure alone, so a row can leave out the fields that do not apply.
struct Case {
  const char* what;
  std::string url;
  HttpPolicy policy;
  std::optional<Kind> failure;  // nothing: the request succeeds
  long status = 0;
  std::string body;
  std::uint64_t declared = 0;
  std::uint64_t received = 0;
};

TEST(HttpFetch, EachPolicyEndsEachAnswerWhereItShould) {
  const std::string base = server().url();
  // The chain from /hop1 takes three redirects (hop2, hop3, page), one too many for kTwoRedirects.
  // /short declares 100 bytes, exactly the cap, so it passes the size check and fails later, when
  // 40 have arrived. /streamed-big declares no length, so its excess shows up only while reading.
  // Rows that end in Kind::request expect status 0, even after a redirect was answered.
  const Case cases[] = {
      {"plain answer", base + "/page", kPlain, {}, 200, "hello"},
      {"interim head passed over", base + "/interim", kPlain, {}, 200, "after"},
      {"error status refused at its head", base + "/missing", kPlain, Kind::status, 404, "", 17, 0},
      {"error status taken as an answer", base + "/missing", kAnyStatus, {}, 404, "<html>gone</html>"},
      {"redirect followed", base + "/moved", kPlain, {}, 200, "hello"},
      {"a redirect's declared length is not the answer's", base + "/moved-big", kPlain, {}, 200, "hello"},
      {"redirect is the answer without following", base + "/moved", kNoRedirects, Kind::status, 302},
      {"three redirects within ten", base + "/hop1", kPlain, {}, 200, "hello"},
      {"three redirects beyond two", base + "/hop1", kTwoRedirects, Kind::request},
      {"redirect to file refused", base + "/to-file", kPlain, Kind::request},
      {"redirect to ftp refused", base + "/to-ftp", kPlain, Kind::request},
      {"file address refused", "file:///etc/hostname", kPlain, Kind::request},
      {"cap exceeded by the declared length", base + "/declared-big", kPlain, Kind::declared_too_large, 200, "", 1000, 0},
      {"cap exceeded while reading", base + "/streamed-big", kPlain, Kind::read_too_large, 200},
      {"body short of its length", base + "/short", kPlain, Kind::short_body, 200, "", 100, 40},
      {"empty body refused", base + "/empty", kNonEmpty, Kind::empty_body, 200},
      {"empty body taken", base + "/empty", kPlain, {}, 200, ""},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message. The ASSERT checks below return from the whole test, so
    // the rows after a failed one do not run.
    SCOPED_TRACE(c.what);
    auto reply = http_get(c.url, c.policy);
    if (!c.failure) {
      ASSERT_TRUE(reply) << reply.error().text;
      EXPECT_EQ(reply->status, c.status);
      EXPECT_EQ(reply->body, c.body);
      continue;
    }
    ASSERT_FALSE(reply) << reply->body;
    EXPECT_EQ(reply.error().kind, *c.failure) << reply.error().text;
    EXPECT_EQ(reply.error().status, c.status);
    EXPECT_EQ(reply.error().declared, c.declared);
    EXPECT_EQ(reply.error().received, c.received);
  }
}

TEST(HttpFetch, AStatusFailureNamesTheAddressAndTheReaderMayStopTheBody) {
  auto refused = http_get(server().url("/missing"), kPlain);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "HTTP status 404 for url (" + server().url("/missing") + ")");

  std::string seen;
  std::optional<HttpHead> head;
  // Both callbacks return nullopt to go on or a text to stop. The text given by on_piece becomes
  // the error text of the request, with Kind::stopped.
  const HttpReader reader{.on_head = [&](const HttpHead& told) -> std::optional<std::string> {
                            head = told;
                            return std::nullopt;
                          },
                          .on_piece = [&](std::string_view piece) -> std::optional<std::string> {
                            // Appended before the stop is returned, so seen holds the piece that
                            // was refused.
                            seen.append(piece);
                            return "disk full";
                          }};
  auto stopped = http_stream(server().url("/page"), kPlain, reader);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, Kind::stopped);
  EXPECT_EQ(stopped.error().text, "disk full");
  // The head is handed over even though the body is stopped later; its length 5 is the declared
  // size of "hello".
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->length, 5u);
  EXPECT_EQ(seen, "hello");
}

TEST(HttpFetch, OneClientServesGetsAndPostsInTurn) {
  // Echoes the method, a space and the body, so the reply shows exactly what the client sent.
  ScriptedServer echo([](const testing::ScriptedRequest& request) -> ScriptedAnswer {
    return {.bytes = with_length("200 OK", request.method + " " + request.body)};
  });
  auto client = HttpClient::build(kPlain);
  ASSERT_TRUE(client);
  // The POST goes first, so a method or body left behind on the client would show in the GET that
  // follows.
  auto posted = client->post_json(echo.url("/a"), R"({"k":1})");
  ASSERT_TRUE(posted) << posted.error().text;
  EXPECT_EQ(posted->body, R"(POST {"k":1})");
  auto fetched = client->get(echo.url("/b"));
  ASSERT_TRUE(fetched) << fetched.error().text;
  // The trailing space stays because the GET carries no body.
  EXPECT_EQ(fetched->body, "GET ");
}

TEST(HttpFetch, AClientKeepsItsConnectionForTheNextRequest) {
  // The answer has no "Connection: close" and the server leaves the connection open, so
  // Content-Length is what tells the client where the body ends. Without it the client would wait
  // for more.
  ScriptedServer kept([](const testing::ScriptedRequest& request) -> ScriptedAnswer {
    return {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(request.path.size()) + "\r\n\r\n" + request.path,
            .keep_open = true};
  });
  auto client = HttpClient::build(kPlain);
  ASSERT_TRUE(client);
  for (const std::string path : {"/first", "/second"}) {
    auto reply = client->get(kept.url(path));
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->body, path);
  }
  // Two requests over one connection; a client that reconnected for the second would make this 2.
  EXPECT_EQ(kept.connections(), 1);
}

// Ten bytes a second: a live link that a read time-out alone never ends, so the speed floor must.
TEST(HttpFetch, AnAnswerBelowTheSpeedFloorForAWholeStallIsTooSlow) {
  // Sends the head at once and the body as paced filler, a byte every 100 ms. At that pace 600
  // bytes would take about 60 seconds and 20 bytes about 2.
  ScriptedServer trickle([](const testing::ScriptedRequest& request) -> ScriptedAnswer {
    const std::uint64_t size = request.path == "/short" ? 20 : 600;
    return {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n",
            .filler_bytes = size,
            .pace = std::chrono::milliseconds(100)};
  });
  // Ten bytes a second is far below min_rate, so the request should end after about one stall. The
  // cap of 1000 lies above the 600 declared bytes, so size cannot be what ends it.
  const HttpPolicy floor{.stall = std::chrono::seconds(1), .min_rate = 1024, .max_body = 1000};
  auto slow = http_get(trickle.url("/long"), floor);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().kind, Kind::too_slow) << slow.error().text;
  EXPECT_EQ(slow.error().declared, 600u);
  // Fewer bytes than declared shows that the transfer was cut off midway, not judged once it was
  // complete.
  EXPECT_LT(slow.error().received, 600u);
  // The same pace under a read time-out alone: slow but live, so it completes.
  auto live = http_get(trickle.url("/short"), {.stall = std::chrono::seconds(1), .max_body = 1000});
  // The body takes about two seconds, twice the stall, yet no single gap between bytes comes near
  // one second.
  ASSERT_TRUE(live) << live.error().text;
  EXPECT_EQ(live->body, std::string(20, 'x'));
}

}  // namespace
}  // namespace quelto
