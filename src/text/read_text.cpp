/*
 * Loads a whole file and turns its bytes into UTF-8 text, testing them once for validity and
 * letting that answer choose between keeping them and the fallback decoder.
 */
#include "text/read_text.h"

#include <utility>

#include <fmt/format.h>

#include "debug_log/debug_log.h"
#include "strings/utf8.h"
#include "text/legacy_decode.h"
#include "util/file_read.h"

namespace quelto {
namespace {

std::string decoded(std::string bytes, bool utf8) {
  // A file with a UTF-8 mark but a malformed byte further on also comes here; the mark still
  // selects UTF-8 there, not gb18030.
  if (!utf8) return decode_with_gb18030_fallback(bytes);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return bytes;
}

}  // namespace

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
  // Tested before the move below empties the buffer, and kept because the last log line needs it
  // too.
  const bool utf8 = is_valid_utf8(*bytes);
  std::string text = decoded(std::move(*bytes), utf8);
  log(fmt::format("[DEBUG][encoding] decoded as {}, result_len={}", utf8 ? "UTF-8" : "GB18030 fallback", text.size()));
  return text;
}

std::string document_text(std::string bytes) {
  const bool utf8 = is_valid_utf8(bytes);
  return decoded(std::move(bytes), utf8);
}

}  // namespace quelto
