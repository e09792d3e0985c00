/*
 * Reads a debug port from the environment; unset and unusable text both give nothing.
 */
#include "platform/debug_port.h"

#include <charconv>

#include "platform/environment.h"

namespace quelto::platform {

std::optional<std::uint16_t> parse_debug_port(std::string_view text) {
  std::uint32_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The number must fill the whole text: "92x" stops early at the "x" and 70000 is out of range,
  // while 0 passes.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(port);
}

std::optional<std::uint16_t> debug_port_setting() {
  const auto text = env_value("QUELTO_DEBUG_PORT");
  return text ? parse_debug_port(*text) : std::nullopt;
}

}  // namespace quelto::platform
