#include <fmt/format.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/linkpreview/web_preview.h"
#include "server/typed_handler.h"
#include "support/stand_in_server.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::HttpReply;
using testing::http_response;

std::string query_encoded(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

IpAddress address_of(const char* text) { return *parse_ip_host(text); }

// The network the tests see: "stand-in.test" is the loopback stand-in, a few names resolve to
// refused addresses, and nothing else resolves, so no test ever leaves the machine.
PreviewNetwork stand_in_network() {
  return {
      .resolve = [](const std::string& host) -> std::expected<std::vector<IpAddress>, std::string> {
        if (host == "stand-in.test") return std::vector{address_of("127.0.0.1")};
        if (host == "rebound.test") return std::vector{address_of("10.0.0.7")};
        if (host == "mixed.test") return std::vector{address_of("93.184.216.34"), address_of("::ffff:192.168.0.1")};
        return std::unexpected("no such host in tests");
      },
      .is_blocked = [](const IpAddress& ip) { return ip != address_of("127.0.0.1") && is_blocked_address(ip); },
  };
}

class WebPreview : public ::testing::Test {
 protected:
  HttpReply preview(const std::string& url, const testing::TestServer& via) const {
    return via.send(via.authorised("GET", "/_linkpreview/web?url=" + query_encoded(url)));
  }
  HttpReply preview(const std::string& url) const { return preview(url, server); }
  std::string stand_in(const std::string& path) const {
    return "http://stand-in.test:" + std::to_string(site.port()) + path;
  }

  std::string big_page = "<html><head><meta charset=utf-8></head><body>" + std::string(1 << 20, 'x') +
                         "<title>too late</title></body></html>";
  testing::StandInServer site{{
      {"/page", http_response(200, "text/html; charset=utf-8",
                              "<html><head><title>\n  A &amp;lt; B  </title>"
                              "<meta property='og:description' content='  A  b '>"
                              "<meta name=\"Description\" content=\"  First &#x41;&#66; &copy; \"></head></html>")},
      {"/og", http_response(200, "application/xhtml+xml", "<meta property=og:x><meta property='og:description' "
                                                          "content='  A  b '>")},
      {"/latin", http_response(200, "application/xhtml+xml; charset=iso-8859-1",
                               "<title>caf\xE9 \x80</title>")},
      {"/upper", http_response(200, "text/html; CHARSET=Shift_JIS",
                               "<meta charset=\"windows-1252\"><title>na\xEFve</title>")},
      {"/long", http_response(200, "text/html", "<title>" + std::string(200, 'y') + "</title>")},
      {"/missing", http_response(404, "text/html", "<title>gone</title>")},
      {"/plain", http_response(200, "text/plain", "<title>text</title>")},
      {"/bare", http_response(200, "text/html", "<p>nothing</p>")},
      {"/big", http_response(200, "text/html", big_page)},
      {"/hop1", http_response(302, "text/html", "", "Location: /hop2\r\n")},
      {"/hop2", http_response(301, "text/html", "", "Location: /page\r\n")},
      {"/to-private", http_response(302, "text/html", "", "Location: http://rebound.test/\r\n")},
      {"/to-localhost", http_response(302, "text/html", "", "Location: http://localhost:1/\r\n")},
      {"/loop", http_response(302, "text/html", "", "Location: /loop\r\n")},
  }};
  testing::TestServer server{1, {}, [](Router& router, Runtime& runtime) {
                               router.bind("GET", "/_linkpreview/web", web_preview_handler(runtime, stand_in_network()));
                             }};
};

TEST_F(WebPreview, HostileAddressesAreBlockedBeforeAnythingIsFetched) {
  testing::TestServer real{1};  // the program's own network rules, with no stand-in behind them
  const char* hostile[] = {
      "http://localhost/",
      "http://LOCALHOST./",
      "http://localhost:8080/x",
      "http://api.localhost/",
      "http://printer.local/",
      "http://metadata.google.internal/",
      "http://127.0.0.1/",
      "http://127.0.0.1./",
      "http://127.1/",
      "http://0x7f.1/",
      "http://0x7f000001/",
      "http://2130706433/",
      "http://017700000001/",
      "http://0177.0.0.1/",
      "http://0/",
      "http://0.0.0.0:80/",
      "http://0.1.2.3/",
      "https://user:secret@127.0.0.1/",
      "http://10.1.2.3/",
      "http://172.31.0.1/",
      "http://192.168.1.1/",
      "http://169.254.169.254/latest/meta-data/",
      "http://100.64.0.1/",
      "http://224.0.0.1/",
      "http://255.255.255.255/",
      "http://[::1]:8080/",
      "http://[::]/",
      "http://[::ffff:127.0.0.1]/",
      "http://[::ffff:7f00:1]/",
      "http://[::ffff:10.0.0.1]/",
      "http://[::127.0.0.1]/",
      "http://[64:ff9b::a9fe:a9fe]/",
      "http://[fe80::1]/",
      "http://[fc00::1]/",
      "http://[fd12:3456::1]/",
      "http://[ff02::1]/",
  };
  for (const char* url : hostile) {
    const HttpReply reply = preview(url, real);
    EXPECT_EQ(reply.status, 200u) << url;
    EXPECT_EQ(reply.body, R"({"error":"blocked"})") << url;
  }
}

TEST_F(WebPreview, NamesAreCheckedOnEveryAddressTheyResolveTo) {
  EXPECT_EQ(preview("http://rebound.test/").body, R"({"error":"blocked"})");
  EXPECT_EQ(preview("http://mixed.test/").body, R"({"error":"blocked"})");
  // A refused redirect ends the fetch, and so does one hop too many.
  EXPECT_EQ(preview(stand_in("/to-private")).body, R"({"error":"fetch_failed"})");
  EXPECT_EQ(preview(stand_in("/to-localhost")).body, R"({"error":"fetch_failed"})");
  EXPECT_EQ(preview(stand_in("/loop")).body, R"({"error":"fetch_failed"})");
  EXPECT_EQ(site.requests("/loop"), 6);
}

TEST_F(WebPreview, BadAddressesAnswer400) {
  struct Case {
    std::string target;
    std::string error;
  } cases[] = {
      {"/_linkpreview/web", "missing url"},
      {"/_linkpreview/web?url=", "missing url"},
      {"/_linkpreview/web?url=not%20a%20url", "invalid url"},
      {"/_linkpreview/web?url=ftp%3A%2F%2Fexample.com%2F", "unsupported scheme"},
      {"/_linkpreview/web?url=file%3A%2F%2F%2Fetc%2Fpasswd", "unsupported scheme"},
  };
  for (const Case& c : cases) {
    const HttpReply reply = server.send(server.authorised("GET", c.target));
    EXPECT_EQ(reply.status, 400u) << c.target;
    EXPECT_EQ(nlohmann::json::parse(reply.body), nlohmann::json({{"error", c.error}})) << c.target;
  }
}

TEST_F(WebPreview, TitleAndDescriptionAreCleaned) {
  EXPECT_EQ(nlohmann::json::parse(preview(stand_in("/hop1")).body), nlohmann::json({{"title", "A &lt; B"}, {"desc", "First AB &copy;"}}));
  EXPECT_EQ(nlohmann::json::parse(preview(stand_in("/og")).body), nlohmann::json({{"title", nullptr}, {"desc", "A b"}}));
  EXPECT_EQ(nlohmann::json::parse(preview(stand_in("/latin")).body)["title"], "café €");
  EXPECT_EQ(nlohmann::json::parse(preview(stand_in("/upper")).body)["title"], "naïve");
  EXPECT_EQ(nlohmann::json::parse(preview(stand_in("/long")).body)["title"], std::string(160, 'y') + "\u2026");
  EXPECT_EQ(preview(stand_in("/plain")).body, R"({"error":"not_html"})");
  EXPECT_EQ(preview(stand_in("/bare")).body, R"({"error":"no_metadata"})");
  EXPECT_EQ(preview(stand_in("/big")).body, R"({"error":"no_metadata"})");
}

TEST_F(WebPreview, AnswersAreKeptPerAddressText) {
  EXPECT_EQ(preview(stand_in("/missing")).body, R"({"error":"http_error"})");
  EXPECT_EQ(preview(stand_in("/missing")).body, R"({"error":"http_error"})");
  EXPECT_EQ(site.requests("/missing"), 1);
  EXPECT_EQ(preview(stand_in("/missing#")).body, R"({"error":"http_error"})");
  EXPECT_EQ(site.requests("/missing"), 2);
  // The 65th address empties the store first.
  for (int i = 0; i < 64; ++i) preview(stand_in("/bare?" + std::to_string(i)));
  EXPECT_EQ(preview(stand_in("/missing")).body, R"({"error":"http_error"})");
  EXPECT_EQ(site.requests("/missing"), 3);
}

// A server that takes connections into its queue and never answers: each fetch waits its whole time.
class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 64);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  ~SilentServer() { ::close(fd_); }
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

TEST(WebPreviewWaits, SlowSitesNeverHoldTheBlockingPool) {
  using namespace std::chrono_literals;
  SilentServer silent;
  testing::TestServer server{1, {}, [](Router& router, Runtime& runtime) {
                               router.bind("GET", "/_linkpreview/web", web_preview_handler(runtime, stand_in_network()));
                               // A route not yet built stands in for any quick route on the blocking pool.
                               router.bind("GET", "/_editorjs/status", on_blocking_pool(runtime, [](Request&&, Reply reply) {
                                             reply(Response::text(200, "read"));
                                           }));
                             }};
  // Twice as many hanging previews as the blocking pool has threads.
  std::vector<std::future<HttpReply>> previews;
  for (int i = 0; i < 8; ++i) {
    const std::string url = "http://stand-in.test:" + std::to_string(silent.port()) + "/" + std::to_string(i);
    previews.push_back(std::async(std::launch::async, [&server, url] {
      return server.send(server.authorised("GET", "/_linkpreview/web?url=" + query_encoded(url)));
    }));
  }
  std::this_thread::sleep_for(300ms);  // the previews are under way
  auto probe = std::async(std::launch::async, [&server] { return server.send(server.authorised("GET", "/_editorjs/status")); });
  ASSERT_EQ(probe.wait_for(3s), std::future_status::ready) << "a file route waited for the previews";
  EXPECT_EQ(probe.get().status, 200u);
  for (auto& preview : previews) EXPECT_EQ(nlohmann::json::parse(preview.get().body), nlohmann::json({{"error", "fetch_failed"}}));
}

}  // namespace
}  // namespace quelto
