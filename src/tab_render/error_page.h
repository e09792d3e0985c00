#pragma once
// The red page a tab shows when its document cannot be read or rendered.
#include <string>
#include <string_view>

namespace quelto {

// The heading is the "render.error" text of the current language. The error text often holds a
// path, which may hold markup: it is escaped, so the page shows it as written.
std::string render_error_page(std::string_view error_text);

}  // namespace quelto
