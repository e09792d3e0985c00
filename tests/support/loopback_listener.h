#pragma once
// The listening socket of a test server: 127.0.0.1, at a port the system picks.
#include <cstdint>
#include <string_view>

namespace quelto::testing {

struct LoopbackListener {
  int socket = -1;
  std::uint16_t port = 0;
};

// Throws when no socket can listen; `owner` names the server in the error.
LoopbackListener listen_on_loopback(std::string_view owner);

}  // namespace quelto::testing
