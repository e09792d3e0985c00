#pragma once
// The user's style sheet custom.css, beside config.json; every document page loads it last.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// The sheet's text; nothing when it is missing, unreadable or not valid UTF-8.
std::optional<std::string> read_custom_css();

// Replaces the sheet with `css` (atomically; the folder is created when missing). The operating
// system's message on failure.
[[nodiscard]] std::expected<void, std::string> write_custom_css(std::string_view css);

// Writes `initial_css` (the template) when nothing exists at the sheet's path; an existing file is
// never touched.
[[nodiscard]] std::expected<void, std::string> create_custom_css_if_missing(std::string_view initial_css);

}  // namespace quelto
