#pragma once
// QUELTO_DEBUG_PORT: a remote-debugging port for the web views, for tests and developers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelto::platform {

// The port when the text is a decimal number from 0 to 65535 (nothing else: no sign, no blanks),
// since it is handed on to the browser's command line. With 0 the browser takes a free port and
// writes it to "DevToolsActivePort" in its profile folder: a port chosen beforehand may be taken by
// another program before the browser binds it.
std::optional<std::uint16_t> parse_debug_port(std::string_view text);

// The variable's port; nothing when it is unset, empty or not a valid port.
std::optional<std::uint16_t> debug_port_setting();

}  // namespace quelto::platform
