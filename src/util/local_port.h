#pragma once
#include <cstdint>

namespace quelto {

// True when a TCP listener can be bound on 127.0.0.1 at the port; the listener is closed at once.
bool is_local_port_free(std::uint16_t port);

}  // namespace quelto
