/*
 * Reads, replaces and first creates the user's style sheet at custom_css_path(). Both ways of
 * writing end in write_custom_css, whose temporary files draw on one counter shared by the whole
 * process.
 */
#include "custom_css/custom_css.h"

#include <filesystem>
#include <system_error>

#include "util/atomic_write.h"
#include "config/paths.h"
#include "strings/utf8.h"
#include "text/read_text.h"

namespace quelto {
namespace {

TempFileCounter& sheet_temp_files() {
  static TempFileCounter counter;
  return counter;
}

}  // namespace

std::optional<std::string> read_custom_css() {
  auto bytes = read_file_bytes(custom_css_path());
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

std::expected<void, std::string> write_custom_css(std::string_view css) {
  return write_file_atomically(custom_css_path(), css, sheet_temp_files());
}

std::expected<void, std::string> create_custom_css_if_missing(std::string_view initial_css) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is missing still counts as
  // existing and is left alone.
  const auto status = std::filesystem::symlink_status(custom_css_path(), error);
  if (error && status.type() != std::filesystem::file_type::not_found) return std::unexpected(error.message());
  if (std::filesystem::exists(status)) return {};
  return write_custom_css(initial_css);
}

}  // namespace quelto
