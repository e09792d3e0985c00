/*
 * Checks is_local_port_free against a real loopback listener, first while it is open and then
 * after it is closed.
 */
#include "util/local_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quelto {
namespace {

TEST(LocalPort, BusyWhileAListenerHoldsItFreeAfterwards) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero here, so the system picks an unused one; getsockname below reads back
  // which, and a fixed number could clash with another program.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const auto port = ntohs(address.sin_port);

  EXPECT_FALSE(is_local_port_free(port));
  ::close(listener);
  EXPECT_TRUE(is_local_port_free(port));
  EXPECT_TRUE(is_local_port_free(port));  // the probe closed its own listener
}

}  // namespace
}  // namespace quelto
