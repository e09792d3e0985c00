// The exit never cuts a save off: it waits for a save request from the arrival of its head, while
// the page's large body is still on its way, to its answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "server/editor_api/editor_api_fixture.h"
#include "util/document_writes.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::EditorApiRoutes;
using testing::read_file;

// A loopback connection that sends what it is given, when it is given.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until the text has arrived; false when the connection ends first.
  bool receive_until(std::string_view text) {
    char chunk[512];
    while (received_.find(text) == std::string::npos) {
      const auto got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      received_.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string received_;
};

TEST_F(EditorApiRoutes, TheExitWaitsForASaveWhoseBodyIsStillArriving) {
  const std::string body = R"({"content":"saved while closing\n","final":true})";
  auto request = server.authorised("POST", "/_edit/save");
  request.headers.back().second = std::to_string(tab->id);  // the document's tab
  std::string head = "POST /_edit/save HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
  head += "content-type: application/json\r\ncontent-length: " + std::to_string(body.size()) +
          "\r\nexpect: 100-continue\r\n\r\n";
  RawConnection page(server.port());
  ASSERT_TRUE(page.connected());
  ASSERT_TRUE(page.send(head));
  // The server asks for the body once it has taken the request in.
  ASSERT_TRUE(page.receive_until("100 Continue"));

  auto exit = std::async(std::launch::async, wait_for_document_writes);
  EXPECT_EQ(exit.wait_for(300ms), std::future_status::timeout) << "the exit went ahead of the save";
  ASSERT_TRUE(page.send(body));
  ASSERT_TRUE(page.receive_until("\"ok\":true"));
  EXPECT_EQ(exit.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(read_file(document), "saved while closing\n");
}

}  // namespace
}  // namespace quelto
