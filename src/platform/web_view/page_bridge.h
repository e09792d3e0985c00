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

// On a desktop the user moves and resizes the shown view's window. The page notices and only says
// so; the native side then asks the browser where the window is, so nothing the page says is taken
// as a figure. A resize event counts as a change whatever the window reads by the time it is
// handled: a window manager that refuses a state may put the old place back within a few frames.
// Moves fire no event and full screen need not change the place at all, so a light look twice a
// second compares the place and the display mode. A window minimized or brought back keeps its place:
// the page's visibility tells of it. The browser's record of the window (its state
// above all) can lag what the page already sees, so the page says so again at each look for two
// seconds after a change; a look that finds nothing new changes nothing natively.
inline constexpr std::string_view frame_binding_name = "__queltoFrame";
inline constexpr std::string_view frame_watch_script = R"JS((() => {
  const binding = "__queltoFrame";
  const fullscreen = matchMedia("(display-mode: fullscreen)");
  const place = () => [screenX, screenY, outerWidth, outerHeight, fullscreen.matches].join(",");
  let last = "";
  let looksLeft = 0;
  const say = () => {
    if (typeof globalThis[binding] === "function") globalThis[binding]("");
  };
  const changed = () => {
    last = place();
    looksLeft = 4;
    say();
  };
  const look = () => {
    if (place() !== last) return changed();
    if (looksLeft === 0) return;
    looksLeft -= 1;
    say();
  };
  addEventListener("resize", changed);
  document.addEventListener("visibilitychange", changed);
  fullscreen.addEventListener("change", changed);
  setInterval(look, 500);
})();)JS";

}  // namespace quelto::platform
