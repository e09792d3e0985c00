#include "platform/environment.h"
#include "platform/web_view/chromium_context.h"
#include "platform/web_view/fake_web_view.h"
#include "platform/web_view/web_view.h"

namespace quelto::platform {

std::expected<std::unique_ptr<WebContext>, std::string> create_web_context(WebContextOptions options) {
  if (platform_kind() == PlatformKind::fake) return create_fake_web_context(std::move(options));
  return create_chromium_context(std::move(options));
}

}  // namespace quelto::platform
