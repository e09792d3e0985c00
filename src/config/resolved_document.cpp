/*
 * Resolves a path to its canonical form and sorts it into folder, regular file or refusal.
 */
#include "config/resolved_document.h"

#include <system_error>

#include "config/verbatim_path.h"

namespace quelto {

std::expected<ResolvedDocument, UnopenableDocument> resolve_document(const std::filesystem::path& given) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(given, error);
  // Other failures, such as a folder that may not be searched, are reported as missing too.
  if (error) return std::unexpected(UnopenableDocument::missing);
  // One status serves both type tests, so they cannot disagree if the entry is replaced in
  // between.
  const std::filesystem::file_status status = std::filesystem::status(canonical, error);
  if (error) return std::unexpected(UnopenableDocument::missing);
  if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status))
    return std::unexpected(UnopenableDocument::not_regular);
  return ResolvedDocument{.path = simplify_verbatim_path(canonical), .folder = std::filesystem::is_directory(status)};
}

}  // namespace quelto
