#pragma once
// The small windows that are not a document (welcome and settings, comparison): each runs a local
// server of its own on 127.0.0.1 with its own access token, and one web view as its only content.
// Closing such a window ends the process with code 0 at once.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/web_view/web_view.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

struct OwnServer {
  Runtime* runtime = nullptr;  // lives as long as the process
  std::string token;
  std::uint16_t port = 0;
};

// Starts the runtime and serves the router built for the new token on the first free port from 8858
// (else 8858). `log_tag` prefixes the line logged when serving ends with an error.
[[nodiscard]] std::expected<OwnServer, std::string> start_own_server(
    const std::function<Router(Runtime& runtime, const std::string& token)>& build, std::string_view log_tag);

struct OwnWindowSpec {
  std::string title;
  std::uint32_t width = 0, height = 0;          // inner size in logical pixels, centred on the primary monitor
  std::uint32_t min_width = 0, min_height = 0;  // logical pixels
  std::string page_url;
  std::string theme;  // the configuration's theme, for the page's colour scheme
  // The page may change the application icon ("pick-app-icon", "reset-app-icon"); the window
  // handles those itself and hands every other message to on_message.
  bool app_icon_messages = false;
  std::function<void(const std::string& message)> on_message;
  std::function<void(const std::vector<std::filesystem::path>& paths)> on_drop;
};

// A client area of the given logical size, centred on the primary monitor (physical pixels).
platform::PixelRect centred_client(std::uint32_t width, std::uint32_t height);

// Shows the window and runs its event loop on this thread; returns only with an error.
[[nodiscard]] std::expected<void, std::string> run_own_window(const OwnServer& server, const OwnWindowSpec& spec);

// Ends the process with code 0 at once, without stopping the server or the runtime.
[[noreturn]] void end_own_window_process();

}  // namespace quelto
