#include "server/port_choice.h"

#include "platform/environment.h"
#include "server/decimal.h"
#include "util/local_port.h"

namespace quelto {

std::optional<std::uint16_t> find_free_port(const PortProbe& is_free) {
  for (std::uint32_t port = kFirstPort; port <= 65535; ++port)
    if (is_free(static_cast<std::uint16_t>(port))) return static_cast<std::uint16_t>(port);
  return std::nullopt;
}

std::optional<std::uint16_t> find_free_port() { return find_free_port(is_local_port_free); }

std::optional<std::uint16_t> parse_port(std::string_view text) {
  auto value = parse_decimal_u64(text);
  if (!value || *value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::uint16_t choose_port(std::optional<std::string_view> port_variable, const PortProbe& is_free) {
  if (port_variable)
    if (auto port = parse_port(*port_variable)) return *port;
  return find_free_port(is_free).value_or(kFirstPort);
}

}  // namespace quelto

namespace quelto {

std::uint16_t choose_port() {
  auto variable = platform::env_value("PORT");
  return choose_port(variable ? std::optional<std::string_view>(*variable) : std::nullopt, is_local_port_free);
}

}  // namespace quelto
