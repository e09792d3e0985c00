/*
 * Derives the text by which pages are compared and the text by which they are shown; "Notes/A.md"
 * gets the key "notes\a.md" and, without a title, shows as "A".
 */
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

std::string wiki_entry_title(const WikiPage& page) {
  if (!page.title.empty()) return page.title;
  return utf8_lossy(page.path.stem().string());
}

}  // namespace quelto
