#pragma once
// The welcome window (mode 0: a start without a document while tabs are off) and the settings window
// (mode 1: the same page with its settings dialog open), each with a local server of its own.
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "server/welcome/welcome_router.h"

namespace quelto {

enum class WelcomeMode { welcome = 0, settings = 1 };

// Runs the window; returns only with an error (the process ends with code 0 when the window closes).
[[nodiscard]] std::expected<void, std::string> run_welcome_window(WelcomeMode mode, const WelcomeServices& services);

// The page URL of the window's server.
std::string welcome_page_url(std::uint16_t port, bool bound, WelcomeMode mode);

// What a page message asks of the welcome window (the window itself takes the icon messages).
struct WelcomeMessageOutcome {
  enum class Kind { open_document, external, exit } kind = Kind::exit;
  std::string argument;  // the path of "open:", the address of "external:"
};
WelcomeMessageOutcome classify_welcome_message(std::string_view message);

// Starts this program on the path (made canonical first); false when it could not be started.
bool open_in_new_process(const std::filesystem::path& path);

}  // namespace quelto
