#pragma once
// Which local port the server listens on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quelto {

inline constexpr std::uint16_t kFirstPort = 8858;

using PortProbe = std::function<bool(std::uint16_t)>;

// The first port from 8858 to 65535 that the probe finds bindable, tried one at a time upward.
std::optional<std::uint16_t> find_free_port(const PortProbe& is_free);
// The same with the bind test on 127.0.0.1.
std::optional<std::uint16_t> find_free_port();

// A "PORT" value as an unsigned 16-bit number; a leading "+" is allowed.
std::optional<std::uint16_t> parse_port(std::string_view text);

// The "PORT" environment value when it holds a port, else the first free port, else 8858.
std::uint16_t choose_port(std::optional<std::string_view> port_variable, const PortProbe& is_free);
// The same for this process: its "PORT" variable and the bind test on 127.0.0.1.
std::uint16_t choose_port();

}  // namespace quelto
