/*
 * Lets one process ask another to raise a window by sending a datagram to an abstract Unix socket.
 * Both ends derive the socket name from the handle, so they need no other exchange: the owner
 * binds it in listen_for_front_requests and bring_window_to_front sends to it. The sender gets no
 * answer, and a failed send is ignored.
 */
#include "platform/window/window_front.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fmt/format.h>
#include <thread>

#include "platform/environment.h"
#include "platform/fake_journal.h"

namespace quelto::platform {

namespace {

constexpr std::string_view kRequest = "front";

// An abstract socket address (leading NUL): no file to clean up after a crash.
sockaddr_un front_address(std::uint64_t handle, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = fmt::format("quelto-window-{}-{:x}", ::getuid(), handle);
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // An abstract name ends where the address length says, not at a NUL; passing the whole struct's
  // size would make the zero padding part of the name.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

}  // namespace

std::uint64_t window_handle(const Window& window) {
  // The process id fills the upper 32 bits, so the handle is nonzero whatever the window id:
  // process 5 with id 3 gives 0x500000003.
  return (static_cast<std::uint64_t>(::getpid()) << 32) | (window.id() & 0xffffffffULL);
}

void bring_window_to_front(std::uint64_t handle) {
  if (handle == 0) return;
  if (platform_kind() == PlatformKind::fake) journal("window", "bring_to_front", {{"handle", handle}});
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  socklen_t length = 0;
  const sockaddr_un address = front_address(handle, length);
  (void)::sendto(fd, kRequest.data(), kRequest.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                 length);
  ::close(fd);
}

std::expected<void, std::string> listen_for_front_requests(std::uint64_t handle, std::function<void()> on_request) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  socklen_t length = 0;
  const sockaddr_un address = front_address(handle, length);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // Read before close, which may change errno.
    const std::string error = std::strerror(errno);
    ::close(fd);
    return std::unexpected(error);
  }
  // The detached thread keeps fd and the callback, so whatever on_request uses must stay valid and
  // allow calls from this thread.
  std::thread([fd, on_request = std::move(on_request)] {
    char buffer[64];
    for (;;) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return;
      if (std::string_view(buffer, static_cast<std::size_t>(got)) == kRequest) on_request();
    }
  }).detach();
  return {};
}

}  // namespace quelto::platform
