#include "text/read_text.h"

#include <utility>

#include <fmt/format.h>

#include "debug_log/debug_log.h"
#include "strings/utf8.h"
#include "text/legacy_decode.h"
#include "util/file_read.h"

namespace quelto {

std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::unexpected(bytes.error().message());
  return std::move(*bytes);
}

std::expected<std::string, std::string> read_text_fallback(const std::filesystem::path& path) {
  return read_text_fallback(path, debug_log);
}

std::expected<std::string, std::string> read_text_fallback(const std::filesystem::path& path, const LogLine& log) {
  log(fmt::format("[DEBUG][encoding] read_text_fallback path={}", path.string()));
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  log(fmt::format("[DEBUG][encoding] file size={} bytes", bytes->size()));
  if (is_valid_utf8(*bytes)) {
    if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
    log(fmt::format("[DEBUG][encoding] decoded as UTF-8, result_len={}", bytes->size()));
    return bytes;
  }
  std::string text = decode_with_gb18030_fallback(*bytes);
  log(fmt::format("[DEBUG][encoding] decoded as GB18030 fallback, result_len={}", text.size()));
  return text;
}

}  // namespace quelto
