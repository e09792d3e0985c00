/*
 * Locates the chromium executable, letting an environment variable override the search path.
 */
#include "platform/browser_runtime.h"

#include "platform/environment.h"
#include "platform/search_path.h"

namespace quelto::platform {

std::optional<std::filesystem::path> find_browser_runtime() {
  // An empty value counts as unset and falls through to the search.
  if (auto chosen = env_value("QUELTO_CHROMIUM"); chosen && !chosen->empty()) {
    if (is_runnable_file(*chosen)) return std::filesystem::path(*chosen);
    return std::nullopt;
  }
  return find_on_search_path("chromium");
}

}  // namespace quelto::platform
