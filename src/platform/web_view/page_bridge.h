#pragma once
// What every page of a web view gets before its own scripts run: `window.ipc.postMessage(text)`,
// which reaches the native side through a DevTools binding.
#include <string_view>

namespace quelto::platform {

inline constexpr std::string_view ipc_binding_name = "__queltoIpc";

// Looks the binding up at each call, so the order in which the browser installs the binding and
// runs this script does not matter. Non-text messages are sent as their text form.
inline constexpr std::string_view ipc_bridge_script = R"JS((() => {
  const binding = "__queltoIpc";
  const ipc = Object.freeze({ postMessage: (message) => { globalThis[binding](String(message)); } });
  Object.defineProperty(window, "ipc", { value: ipc, enumerable: false, configurable: false, writable: false });
})();)JS";

}  // namespace quelto::platform
