/*
 * Picks the fake or the Chromium context by platform kind, either at once or behind a future.
 */
#include "platform/environment.h"
#include "platform/web_view/chromium_context.h"
#include "platform/web_view/fake_web_view.h"
#include "platform/web_view/web_view.h"

namespace quelto::platform {

WebContextResult create_web_context(WebContextOptions options) {
  if (platform_kind() == PlatformKind::fake) return create_fake_web_context(std::move(options));
  return create_chromium_context(std::move(options));
}

PendingWebContext start_web_context(WebContextOptions options) {
  // Deferred work runs on the thread that calls `get`; async work starts now, and destroying its
  // future waits for it to finish.
  const auto launch = platform_kind() == PlatformKind::fake ? std::launch::deferred : std::launch::async;
  // `mutable` lets the captured options be moved on instead of copied.
  return std::async(launch, [options = std::move(options)]() mutable { return create_web_context(std::move(options)); });
}

}  // namespace quelto::platform
