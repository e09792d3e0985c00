/*
 * Works out the monitor list and answers which monitor holds a point. parse_monitors splits the
 * text at commas and hands each piece to parse_monitor, which eats it from the front with
 * take_number and take_char; one bad piece rejects the whole list. connected_monitors falls
 * through its sources in order, so a malformed variable is passed over, not reported.
 */
#include "platform/window/monitors.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/environment.h"
#include "platform/x11/x_monitors.h"

namespace quelto::platform {

namespace {

// Reads a number of type T at the front of `text` and drops it from there.
template <class T>
bool take_number(std::string_view& text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool take_char(std::string_view& text, char wanted) {
  if (text.empty() || text.front() != wanted) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<Monitor> parse_monitor(std::string_view text) {
  Monitor monitor;
  // The plus is taken apart from the number because from_chars accepts a leading minus but no
  // plus: in "+-1280" the plus goes first and -1280 is read after it.
  if (!take_number(text, monitor.rect.width) || !take_char(text, 'x') || !take_number(text, monitor.rect.height) ||
      !take_char(text, '+') || !take_number(text, monitor.rect.x) || !take_char(text, '+') ||
      !take_number(text, monitor.rect.y))
    return std::nullopt;
  // Without "@" the scale keeps its default; once "@" is there, a positive number must follow.
  if (take_char(text, '@') && (!take_number(text, monitor.scale) || monitor.scale <= 0)) return std::nullopt;
  if (!text.empty() || monitor.rect.width == 0 || monitor.rect.height == 0) return std::nullopt;
  return monitor;
}

}  // namespace

std::optional<std::vector<Monitor>> parse_monitors(std::string_view text) {
  std::vector<Monitor> monitors;
  while (true) {
    const std::size_t comma = text.find(',');
    auto monitor = parse_monitor(text.substr(0, comma));
    // An empty entry fails too, so neither empty text nor a trailing comma is accepted.
    if (!monitor) return std::nullopt;
    monitors.push_back(*monitor);
    if (comma == std::string_view::npos) return monitors;
    text.remove_prefix(comma + 1);
  }
}

std::vector<Monitor> connected_monitors() {
  if (const auto text = env_value("QUELTO_FAKE_MONITORS"))
    if (auto monitors = parse_monitors(*text)) return *monitors;
  if (platform_kind() != PlatformKind::fake)
    if (auto monitors = x_screen_monitors()) return *monitors;
  return {Monitor{.rect = {.x = 0, .y = 0, .width = 1920, .height = 1080}, .scale = 1.0}};
}

std::optional<Monitor> monitor_containing(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y) {
  for (const Monitor& monitor : monitors) {
    // Widened to 64 bits so that a negative edge plus an unsigned width does not wrap. Of two
    // 1920-wide monitors side by side from 0, x = 1920 lies on the second.
    const std::int64_t left = monitor.rect.x, top = monitor.rect.y;
    if (left <= x && x < left + monitor.rect.width && top <= y && y < top + monitor.rect.height) return monitor;
  }
  return std::nullopt;
}

}  // namespace quelto::platform
