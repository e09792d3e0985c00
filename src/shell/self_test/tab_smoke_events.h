#pragma once
// The tab self-test's events: what its pages ask of the native side, parsed from their messages,
// and the arithmetic of which view is active after a close.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quelto::smoke {

struct Activate { std::size_t index = 0; };  // 0-based; the pages count from 1
struct Close { std::size_t index = 0; };
struct Drag {};
struct Exit {};
struct Sync {};
struct Resize { double width = 0, height = 0; };  // logical pixels
// "log:" messages carry no event: their text goes to the smoke log.
struct PageLog { std::string text; };

using PageRequest = std::variant<Activate, Close, Drag, Exit, Sync, Resize, PageLog>;

// The request a page message stands for; nothing for a message the test does not know or cannot
// read (a tab number that is not a number, or 0).
std::optional<PageRequest> parse_smoke_message(std::string_view message);

// The view count from the argument after "--tab-smoke": 1 to 16, else 3.
std::size_t smoke_view_count(const std::vector<std::string>& arguments);

// The unattended walk: QUELTO_TAB_SMOKE_AUTO=1, or "auto" after the count.
bool smoke_auto_flag(const std::vector<std::string>& arguments);

// The active index once view `closed` of more than one is gone.
std::size_t active_after_close(std::size_t closed, std::size_t active);

}  // namespace quelto::smoke
