#pragma once
// The Save As dialog of every export. It proposes the document's name with the export's extension in
// the document's folder, asks before replacing a file and adds the extension to a name typed without
// one. A dialog waits on a person: call it from a long wait (Runtime::spawn_long_wait), never from
// the blocking pool.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/dialogs.h"

namespace quelto {

struct ExportFileType {
  std::string_view filter_name;  // "CSV Files (*.csv)"
  std::string_view pattern;      // "*.csv"
  std::string_view extension;    // "csv"
};

inline constexpr ExportFileType kCsvFile{"CSV Files (*.csv)", "*.csv", "csv"};
inline constexpr ExportFileType kPngFile{"PNG Images (*.png)", "*.png", "png"};
inline constexpr ExportFileType kHtmlFile{"HTML Files (*.html)", "*.html", "html"};
inline constexpr ExportFileType kMarkdownFile{"Markdown (*.md)", "*.md", "md"};
inline constexpr ExportFileType kPdfFile{"PDF Files (*.pdf)", "*.pdf", "pdf"};

// What the dialog is asked for a document (empty for a blank tab, which proposes "export").
platform::SaveFileRequest save_dialog_request(const std::filesystem::path& document, const ExportFileType& type);

// The chosen path; nothing when the user cancelled or the dialog could not be shown.
std::optional<std::filesystem::path> save_file_dialog(const std::filesystem::path& document, const ExportFileType& type);

}  // namespace quelto
