#include "config/window_title.h"

#include "i18n/i18n.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

constexpr std::string_view kSuffix = " - quelto";

std::string displayed(const std::filesystem::path& path) { return utf8_lossy(path.string()); }

}  // namespace

std::string window_title(const std::filesystem::path& md_file, const std::optional<std::string>& title_format) {
  if (md_file.empty()) return tr_plain("tabs.newTab") + std::string(kSuffix);
  const std::filesystem::path file_name = md_file.filename();
  // A path ending in ".." or a root has no last component: its name is the whole path.
  const bool has_name = !file_name.empty() && file_name != "..";
  const std::string name = has_name ? displayed(file_name) : displayed(md_file);
  if (title_format == "filename") return name + std::string(kSuffix);
  if (title_format == "name_path") {
    const std::string folder = has_name ? displayed(md_file.parent_path()) : "";
    return folder.empty() ? name + std::string(kSuffix) : name + " " + folder + std::string(kSuffix);
  }
  return displayed(md_file) + std::string(kSuffix);
}

}  // namespace quelto
