/*
 * Maps a document and an export type to a platform dialog request, and the dialog's answer to an
 * optional path.
 */
#include "server/exports/save_dialog.h"

#include <string>

namespace quelto {

namespace fs = std::filesystem;

platform::SaveFileRequest save_dialog_request(const fs::path& document, const ExportFileType& type) {
  // For the CSV type, "notes.md" proposes "notes.csv" and an empty path "export.csv".
  const std::string stem = document.has_filename() ? document.stem().string() : "export";
  return {.filters = {{std::string(type.filter_name), {std::string(type.pattern)}}},
          .folder = document.parent_path(),
          .file_name = stem + "." + std::string(type.extension),
          .default_extension = std::string(type.extension)};
}

std::optional<fs::path> save_file_dialog(const fs::path& document, const ExportFileType& type) {
  auto chosen = platform::save_file_dialog(save_dialog_request(document, type));
  // An empty path counts as no choice, so callers need to test only the optional.
  if (chosen && chosen->empty()) return std::nullopt;
  return chosen;
}

}  // namespace quelto
