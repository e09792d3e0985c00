#pragma once
#include <expected>
#include <memory>
#include <string>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

// The web context of Debian's chromium, driven over its DevTools pipe.
[[nodiscard]] std::expected<std::unique_ptr<WebContext>, std::string> create_chromium_context(
    WebContextOptions options);

}  // namespace quelto::platform
