#pragma once
// The fake web context of QUELTO_PLATFORM=fake: every call becomes a journal line ("service":"web_view")
// and no page or script runs. Scripts, DevTools calls and PDF prints answer with an error through
// `post`. The functions below act as a view's page would, for the fake platform's control channel.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

[[nodiscard]] std::expected<std::unique_ptr<WebContext>, std::string> create_fake_web_context(
    WebContextOptions options);

// Each returns false when `view` is not a fake view. They run the view's hooks at once, on the
// calling (main) thread, and journal what the hooks decided.
bool fake_page_message(WebView& view, const std::string& text);
bool fake_navigation(WebView& view, const NavigationRequest& request);  // asks the navigation hook
bool fake_drop(WebView& view, const std::vector<std::filesystem::path>& paths);

}  // namespace quelto::platform
