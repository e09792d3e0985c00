#include "platform/browser_runtime.h"

#include <unistd.h>

#include <string_view>

#include "platform/environment.h"

namespace quelto::platform {
namespace {

bool is_runnable_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> on_search_path(std::string_view program) {
  const std::string search = env_value("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::string_view rest = search;
  while (true) {
    const auto separator = rest.find(':');
    const std::string_view folder = rest.substr(0, separator);
    // An empty entry is the current folder, which is never searched for a browser.
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / program;
      if (is_runnable_file(candidate)) return candidate;
    }
    if (separator == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(separator + 1);
  }
}

}  // namespace

std::optional<std::filesystem::path> find_browser_runtime() {
  if (auto chosen = env_value("QUELTO_CHROMIUM"); chosen && !chosen->empty()) {
    if (is_runnable_file(*chosen)) return std::filesystem::path(*chosen);
    return std::nullopt;
  }
  return on_search_path("chromium");
}

}  // namespace quelto::platform
