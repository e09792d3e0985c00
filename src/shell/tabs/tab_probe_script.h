#pragma once
// The scripts a tab switch evaluates in the incoming page: which tab its strip must show as active,
// and the probe that reports the page's first stable frame with "tab-painted:<serial>".
#include <cstdint>
#include <string>

namespace quelto {

std::string preactivate_script(std::uint64_t tab);
inline constexpr const char* kClearPreactivationScript =
    "window.__mdPreactiveWant=null;window.__mdStripPreactive&&window.__mdStripPreactive(null);";
std::string probe_script(std::uint64_t serial);
// Starts the page's record of when it last changed, which the probe reads; run once a page is ready.
std::string dom_clock_script();

}  // namespace quelto
