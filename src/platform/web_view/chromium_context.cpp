#include "platform/web_view/chromium_context.h"

namespace quelto::platform {

std::expected<std::unique_ptr<WebContext>, std::string> create_chromium_context(WebContextOptions) {
  return std::unexpected(std::string("the Chromium web view is not built yet"));
}

}  // namespace quelto::platform
