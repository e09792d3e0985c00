/*
 * Turns document paths into history keys by resolving them on disk and converting the result to
 * text. Both the plain key and the write target pass through the same conversion, so they agree
 * for one file.
 */
#include "version_store/history_key.h"

#include <cstdio>

#include "config/verbatim_path.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

std::string key_text(const std::filesystem::path& canonical) { return path_text(simplify_verbatim_path(canonical)); }

}  // namespace

std::expected<std::string, std::error_code> normalize_history_path(const std::filesystem::path& document) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(document, error);
  if (error) return std::unexpected(error);
  return key_text(canonical);
}

std::optional<std::string> history_key(const std::filesystem::path& document) {
  auto key = normalize_history_path(document);
  if (key) return std::move(*key);
  std::fputs(("[history] 路径规范化失败（" + path_text(document) + "）：" + key.error().message() + "\n").c_str(), stderr);
  return std::nullopt;
}

std::expected<HistoryWriteTarget, std::error_code> history_write_target(const std::filesystem::path& document) {
  std::error_code error;
  auto file = std::filesystem::canonical(document, error);
  // Only a missing file gets a second try through its folder; other errors are returned as they
  // are.
  if (error == std::errc::no_such_file_or_directory && document.has_filename()) {
    error.clear();
    // A bare "a.md" has an empty parent path, so "." is resolved instead. If the folder is missing
    // too, `error` is set again and returned below.
    file = std::filesystem::canonical(document.has_parent_path() ? document.parent_path() : ".", error) /
           document.filename();
  }
  if (error) return std::unexpected(error);
  // The key is built before `file` is moved into the result.
  auto key = key_text(file);
  return HistoryWriteTarget{std::move(file), std::move(key)};
}

}  // namespace quelto
