#include "config/window_title.h"

#include <string_view>

#include "i18n/i18n.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

constexpr std::string_view kTitleSuffix = " - quelto";

struct LastComponent {
  std::string_view name;    // empty when the path ends in "..", ".", or is the root
  std::string_view folder;  // everything before it
};

LastComponent split_last_component(std::string_view path) {
  // Trailing separators and "." components name nothing: "/docs/a.md/." names a.md.
  while (path.size() > 1 && (path.ends_with('/') || path.ends_with("/."))) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  LastComponent parts{path, {}};
  if (slash != std::string_view::npos) {
    parts.name = path.substr(slash + 1);
    parts.folder = path.substr(0, slash);
    while (parts.folder.size() > 1 && parts.folder.ends_with('/')) parts.folder.remove_suffix(1);
    // A name right under the root has the root as its folder; the root itself has no folder.
    if (parts.folder.empty() && !parts.name.empty()) parts.folder = path.substr(0, 1);
  }
  if (parts.name == "." || parts.name == "..") parts.name = {};
  return parts;
}

}  // namespace

std::string window_title(const std::filesystem::path& document, const std::optional<std::string>& title_format) {
  const std::string& path = document.native();
  if (path.empty()) return tr_plain("tabs.newTab") + std::string(kTitleSuffix);

  const std::string whole = utf8_lossy(path);
  const LastComponent parts = split_last_component(path);
  const std::string name = parts.name.empty() ? whole : utf8_lossy(parts.name);
  std::string title;
  if (title_format == "filename") {
    title = name;
  } else if (title_format == "name_path") {
    title = parts.folder.empty() ? name : name + " " + utf8_lossy(parts.folder);
  } else {
    title = whole;
  }
  return title + std::string(kTitleSuffix);
}

}  // namespace quelto
