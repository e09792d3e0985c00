#include <algorithm>

#include "strings/unicode_case.h"
#include "strings/utf8.h"
#include "wiki/wiki_index.h"

namespace quelto {

std::string page_key(const std::filesystem::path& path) {
  std::string text = utf8_lossy(path.string());
  std::replace(text.begin(), text.end(), '/', '\\');
  return unicode_lower(text);
}

bool path_within_folder(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto path_part = path.begin();
  for (const std::filesystem::path& folder_part : folder) {
    if (folder_part.empty()) continue;  // a trailing separator names no component
    if (path_part == path.end()) return false;
    if (unicode_lower(folder_part.string()) != unicode_lower(path_part->string())) return false;
    ++path_part;
  }
  return true;
}

std::string wiki_entry_title(const WikiPage& page) {
  if (!page.title.empty()) return page.title;
  return utf8_lossy(page.path.stem().string());
}

}  // namespace quelto
