/*
 * Picks link text apart and builds the path a wiki target names, borrowing the reference and
 * folder checks of the document links but not requiring the file to exist.
 */
#include "links/wiki_targets.h"

#include "links/document_links.h"
#include "strings/ascii.h"

namespace quelto {

std::string_view strip_link_fragment(std::string_view link) { return link.substr(0, link.find('#')); }

std::string_view link_extension(std::string_view reference) {
  const std::size_t separator = reference.find_last_of("/\\");
  const std::string_view name = separator == std::string_view::npos ? reference : reference.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  // A leading dot is not an extension mark: ".md" has none, "a.b/c" has none either, and
  // "notes.txt" gives "txt".
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

bool is_markdown_extension(std::string_view lower_extension) {
  return lower_extension == "md" || lower_extension == "markdown" || lower_extension == "mdown" ||
         lower_extension == "mdwn";
}

std::optional<std::filesystem::path> resolve_new_md_path(const std::filesystem::path& document,
                                                         std::string_view target) {
  const auto relative = relative_link_reference(target, false);
  if (!relative) return std::nullopt;
  const auto folder = canonical_document_folder(document);
  if (!folder) return std::nullopt;
  std::string name(*relative);
  // "Plan" becomes "Plan.md" and "v1.2" becomes "v1.2.md", while "Plan.MD" keeps its spelling
  // because only the comparison is lower-cased.
  if (!is_markdown_extension(ascii_lower(link_extension(*relative)))) name += ".md";
  return *folder / name;
}

}  // namespace quelto
