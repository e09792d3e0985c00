/*
 * Runs an export's last two steps in order, the dialog and then the write, and folds their results
 * into one outcome that the routes turn into a reply.
 */
#include "server/exports/export_file.h"

#include <fmt/format.h>

#include "strings/utf8.h"
#include "util/fd_write.h"

namespace quelto {

std::expected<void, std::string> write_export(const std::filesystem::path& target, std::string_view bytes) {
  if (auto written = write_file_replacing(target, bytes); !written) {
    return std::unexpected(fmt::format("写入文件失败: {}: {}", path_text(target), written.error()));
  }
  return {};
}

ExportOutcome save_export(const SaveDialog& dialog, const std::filesystem::path& document, const ExportFileType& type,
                          std::string_view bytes) {
  auto target = dialog(document, type);
  // A closed dialog returns before any write, as a success without a path, so callers can tell it
  // from a failure.
  if (!target) return std::nullopt;
  if (auto written = write_export(*target, bytes); !written) return std::unexpected(written.error());
  return target;
}

ExportOutcome export_job_failure(std::string_view description) {
  return std::unexpected(fmt::format("导出任务失败: {}", description));
}

}  // namespace quelto
