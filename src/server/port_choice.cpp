/*
 * Probes ports for a free one and narrows parsed text to a port number.
 */
#include "server/port_choice.h"

#include "server/decimal.h"

namespace quelto {

std::optional<std::uint16_t> find_free_port(const PortProbe& is_free) {
  // A 16-bit counter would wrap from 65535 to 0 and never end the loop.
  for (std::uint32_t port = kFirstPort; port <= 65535; ++port)
    if (is_free(static_cast<std::uint16_t>(port))) return static_cast<std::uint16_t>(port);
  return std::nullopt;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  auto value = parse_decimal_u64(text);
  if (!value || *value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

}  // namespace quelto
