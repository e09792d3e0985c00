#pragma once
// The end every export shares: the Save As dialog, then the bytes written to the chosen file.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/exports/save_dialog.h"

namespace quelto {

// The chosen path of a written export; nothing when the dialog was closed without a choice; the
// error text when the export failed.
using ExportOutcome = std::expected<std::optional<std::filesystem::path>, std::string>;

// The dialog an export asks; tests put a scripted one in its place.
using SaveDialog = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& document,
                                                                      const ExportFileType& type)>;

// Writes an export's bytes to the chosen file, replacing any file there. A failed write is
// "写入文件失败: " + the path + ": " + the system's error text.
std::expected<void, std::string> write_export(const std::filesystem::path& target, std::string_view bytes);

// Asks for the target file, then writes the bytes to it (write_export).
ExportOutcome save_export(const SaveDialog& dialog, const std::filesystem::path& document, const ExportFileType& type,
                          std::string_view bytes);

// The outcome of an export that threw: "导出任务失败: " + what it said.
ExportOutcome export_job_failure(std::string_view description);

}  // namespace quelto
