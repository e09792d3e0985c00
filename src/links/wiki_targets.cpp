#include "links/wiki_targets.h"

#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

bool has_control_character(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::string_view extension_of(std::string_view target) {
  const std::size_t separator = target.find_last_of("/\\");
  const std::string_view name = separator == std::string_view::npos ? target : target.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

std::string_view strip_link_fragment(std::string_view link) { return link.substr(0, link.find('#')); }

bool is_markdown_extension(std::string_view lower_extension) {
  return lower_extension == "md" || lower_extension == "markdown" || lower_extension == "mdown" ||
         lower_extension == "mdwn";
}

std::optional<std::filesystem::path> resolve_new_md_path(const std::filesystem::path& document,
                                                         std::string_view target) {
  const std::string_view relative = strip_link_fragment(trim_unicode(target));
  if (relative.empty() || (relative.size() >= 2 && relative[1] == ':') || relative.starts_with("\\\\") ||
      relative.starts_with('/') || relative.find("://") != std::string_view::npos) {
    return std::nullopt;
  }
  // A target is data from the document: a NUL or line break in it would name another file than
  // the one the user sees in the link.
  if (has_control_character(relative)) return std::nullopt;
  const std::filesystem::path folder = document.parent_path();
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path canonical_folder = std::filesystem::canonical(folder, error);
  if (error) return std::nullopt;
  std::string name(relative);
  if (!is_markdown_extension(ascii_lower(extension_of(relative)))) name += ".md";
  return canonical_folder / name;
}

}  // namespace quelto
