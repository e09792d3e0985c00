/*
 * Answers path questions without throwing: one asks the disk, the other looks at the text alone.
 */
#include "watcher/watch_paths.h"

#include <algorithm>
#include <string>

#include "strings/ascii.h"
#include "strings/utf8.h"

namespace quelto {

bool is_existing_folder(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

bool is_wsl_path(const std::filesystem::path& path) {
  std::string text = utf8_lossy(path.native());
  std::ranges::replace(text, '\\', '/');
  std::string_view rest = text;
  // Tested before the plain "//", which it also starts with. "\\?\UNC\wsl$\x" has become
  // "//?/UNC/wsl$/x"; dropping 8 characters leaves the server name in front.
  if (rest.starts_with("//?/UNC/")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
  } else {
    return false;
  }
  const auto server = ascii_lower(rest.substr(0, rest.find('/')));
  return server == "wsl$" || server == "wsl.localhost";
}

}  // namespace quelto
