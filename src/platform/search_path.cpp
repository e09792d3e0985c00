/*
 * Walks the PATH folders from left to right and returns the first candidate that is_runnable_file
 * accepts.
 */
#include "platform/search_path.h"

#include <unistd.h>

#include <string>

#include "platform/environment.h"

namespace quelto::platform {

bool is_runnable_file(const std::filesystem::path& path) {
  std::error_code error;
  // access with X_OK also succeeds for a folder that may be entered, hence the regular file test.
  // The error code overload makes a missing path false, not an exception.
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_on_search_path(std::string_view program) {
  const std::string search = env_value("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  // Views into `search`, which must outlive the loop.
  std::string_view rest = search;
  while (true) {
    const auto separator = rest.find(':');
    const std::string_view folder = rest.substr(0, separator);
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / program;
      if (is_runnable_file(candidate)) return candidate;
    }
    if (separator == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(separator + 1);
  }
}

}  // namespace quelto::platform
