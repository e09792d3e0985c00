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

// A "PORT" value as an unsigned 16-bit number; a leading "+" is allowed.
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace quelto
