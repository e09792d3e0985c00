/*
 * Walks both paths in step, comparing components as written; links and ".." are not resolved here.
 */
#include "util/path_within.h"

#include "strings/unicode_case.h"

namespace quelto {

bool path_is_within(const std::filesystem::path& folder, const std::filesystem::path& path, NameCase names) {
  const auto same = [names](const std::filesystem::path& a, const std::filesystem::path& b) {
    return names == NameCase::exact ? a == b : unicode_lower(a.string()) == unicode_lower(b.string());
  };
  auto path_part = path.begin();
  for (const std::filesystem::path& folder_part : folder) {
    if (folder_part.empty()) continue;  // a trailing separator names no component
    // A path that ends first is outside; "/a/bc" is not within "/a/b", since whole names are
    // compared.
    if (path_part == path.end() || !same(folder_part, *path_part)) return false;
    ++path_part;
  }
  return true;
}

}  // namespace quelto
