#pragma once
// The lines the application run prints once the server listens.
#include <filesystem>
#include <optional>
#include <string>

namespace quelto {

// The banner in the current language: the document (when the run opened one), the page address and,
// when the run shows a window, that closing it ends the program.
std::string start_banner(const std::optional<std::filesystem::path>& document, const std::string& page_address,
                         bool shows_window);

// Without a display nobody sees the window: this address (with the access token, which the page
// turns into its cookie) opens the page in any browser on this machine. The plain base address would
// be refused without the cookie.
std::string browser_address(const std::string& base_url, const std::string& token);

}  // namespace quelto
