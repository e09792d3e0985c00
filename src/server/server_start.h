#pragma once
// Which port the server of a process listens on, and the start on it.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "server/http_server.h"
#include "server/port_choice.h"

namespace quelto {

class Runtime;

// Starts the server at the fixed port when there is one. Otherwise at the first port from 8858 up
// that the probe finds free: another process starting at the same moment may bind that port between
// the probe and the bind, and the search then goes on above it, so that concurrent starts all serve.
[[nodiscard]] std::expected<std::unique_ptr<HttpServer>, std::string> start_server_on_free_port(
    Runtime& runtime, const ServerSetup& setup, std::optional<std::uint16_t> fixed_port, const PortProbe& is_free);
// The same with the port of the process's "PORT" variable and the bind test on 127.0.0.1.
[[nodiscard]] std::expected<std::unique_ptr<HttpServer>, std::string> start_server_on_free_port(
    Runtime& runtime, const ServerSetup& setup);

}  // namespace quelto
