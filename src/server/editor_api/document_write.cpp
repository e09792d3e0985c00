/*
 * Reads the document again and replaces it only on a byte-for-byte match. A changed and an
 * unreadable file both give false, so callers can tell them from a failed write but not from each
 * other.
 */
#include "server/editor_api/document_write.h"

#include "util/atomic_write.h"
#include "util/file_read.h"

namespace quelto {
namespace {

TempFileCounter document_temp_files;

}  // namespace

std::expected<bool, std::string> replace_if_unchanged(const std::filesystem::path& document, std::string_view before,
                                                      std::string_view after) {
  if (const auto now = read_whole_file(document); !now || *now != before) return false;
  if (auto written = replace_document(document, after, document_temp_files); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return true;
}

}  // namespace quelto
