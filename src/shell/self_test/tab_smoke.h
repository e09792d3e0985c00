#pragma once
// "--tab-smoke": a self-contained test of one window holding many web views, without the document
// server. Each view shows the same small page; one is visible at a time, and the pages' tab strip
// asks the native side to switch views or close one. Unattended ("auto"), the pages walk the tabs
// themselves and the run ends with code 0 when the walk went as it should, else 1.
#include <cstddef>
#include <expected>
#include <string>

namespace quelto {

// Runs the window's event loop; returns only when the window or a view cannot be created.
[[nodiscard]] std::expected<void, std::string> run_tab_smoke(std::size_t view_count, bool auto_walk);

}  // namespace quelto
