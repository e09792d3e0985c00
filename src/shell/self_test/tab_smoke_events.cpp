/*
 * Turns the pages' text messages into typed requests and reads the test's command-line arguments.
 * Numbers must fill their whole field, so a half-readable message yields no request. Tab numbers
 * become 0-based indices here, but whether such a view exists is left to the receiver.
 */
#include "shell/self_test/tab_smoke_events.h"

#include <charconv>

#include "platform/environment.h"

namespace quelto::smoke {
namespace {

constexpr std::size_t kDefaultViews = 3;
constexpr std::size_t kMostViews = 16;

// from_chars stops at the first character that does not fit, so the end is compared too: "3x" is
// refused, as are "-1", an empty text and a number too large for the type.
std::optional<std::size_t> unsigned_number(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> decimal_number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The 0-based index of a 1-based tab number.
std::optional<std::size_t> tab_index(std::string_view number) {
  const auto n = unsigned_number(number);
  // Tab 0 is refused because subtracting 1 would wrap round to the largest index.
  if (!n || *n == 0) return std::nullopt;
  return *n - 1;
}

std::optional<PageRequest> parse_resize(std::string_view sizes) {
  const std::size_t colon = sizes.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view height = sizes.substr(colon + 1);
  // "800:600:2" gives 800 by 600; without a second colon find returns npos and substr keeps the
  // whole rest.
  height = height.substr(0, height.find(':'));  // further parts are ignored
  const auto w = decimal_number(sizes.substr(0, colon));
  const auto h = decimal_number(height);
  if (!w || !h) return std::nullopt;
  return Resize{*w, *h};
}

}  // namespace

std::optional<PageRequest> parse_smoke_message(std::string_view message) {
  const auto after = [message](std::string_view prefix) -> std::optional<std::string_view> {
    if (!message.starts_with(prefix)) return std::nullopt;
    return message.substr(prefix.size());
  };
  if (message == "drag") return Drag{};
  if (message == "exit") return Exit{};
  if (message == "sync") return Sync{};
  if (const auto text = after("log:")) return PageLog{std::string(*text)};
  if (const auto number = after("tab:")) {
    if (const auto index = tab_index(*number)) return Activate{*index};
    return std::nullopt;
  }
  if (const auto number = after("close:")) {
    if (const auto index = tab_index(*number)) return Close{*index};
    return std::nullopt;
  }
  if (const auto sizes = after("resize:")) return parse_resize(*sizes);
  return std::nullopt;
}

// The count is the third argument, after the program and the switch. A count out of range is not
// clamped: 17 gives 3, not 16.
std::size_t smoke_view_count(const std::vector<std::string>& arguments) {
  if (arguments.size() < 3) return kDefaultViews;
  const auto count = unsigned_number(arguments[2]);
  return count && *count >= 1 && *count <= kMostViews ? *count : kDefaultViews;
}

bool smoke_auto_flag(const std::vector<std::string>& arguments) {
  return platform::env_value("QUELTO_TAB_SMOKE_AUTO") == "1" || (arguments.size() > 3 && arguments[3] == "auto");
}

std::size_t active_after_close(std::size_t closed, std::size_t active) {
  // The left neighbour takes over; at index 0 the next view slides into its place.
  if (closed == active) return closed == 0 ? 0 : closed - 1;
  // Closing index 0 while 2 is active gives 1, which is still the same view.
  return closed < active ? active - 1 : active;
}

}  // namespace quelto::smoke
