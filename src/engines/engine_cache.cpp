/*
 * Answers from the disk whether an engine can be used without a download. Five engines pass when
 * their names exist in the cache, whatever the contents, while KaTeX has each file hashed.
 * engine_is_cached picks the test by id, and no result is kept between calls.
 */
#include "engines/engine_cache.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "config/paths.h"
#include "engines/engine_catalogue.h"
#include "engines/engine_file_check.h"

namespace quelto {

namespace {

bool all_exist(const std::filesystem::path& folder, std::span<const std::string_view> names) {
  return std::ranges::all_of(names, [&](std::string_view name) { return path_exists(folder / name); });
}

constexpr std::string_view kHighlightFiles[] = {"highlight.min.js", "github.min.css", "github-dark.min.css"};

}  // namespace

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as an entry. Other
  // failures give a type that is not not_found, so the error needs its own test.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

bool is_nonempty_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || error) return false;
  const auto size = std::filesystem::file_size(path, error);
  // A failed file_size returns the largest value, which would pass as above zero without the error
  // test.
  return !error && size > 0;
}

bool highlight_is_cached() { return all_exist(highlight_dir(), kHighlightFiles); }
bool pele_is_cached() { return path_exists(pele_path()); }
bool mermaid_is_cached() { return path_exists(mermaid_path()); }

bool katex_is_cached() {
  const std::filesystem::path folder = katex_dir();
  const std::filesystem::path fonts = katex_fonts_dir();
  // Up to 22 files are read and hashed, and the first mismatch ends the work.
  return std::ranges::all_of(kKatexCoreFiles,
                             [&](std::string_view name) { return cached_engine_file_verified(folder / name, name); }) &&
         std::ranges::all_of(kKatexFonts,
                             [&](std::string_view name) { return cached_engine_file_verified(fonts / name, name); });
}

bool markmap_is_cached() { return all_exist(markmap_dir(), kMarkmapFiles); }
bool visimer_is_cached() { return all_exist(visimer_engines_dir(), kVisimerFiles); }

bool engine_is_cached(std::string_view id) {
  if (id == "highlight") return highlight_is_cached();
  if (id == "pele") return pele_is_cached();
  if (id == "mermaid") return mermaid_is_cached();
  if (id == "katex") return katex_is_cached();
  if (id == "markmap") return markmap_is_cached();
  if (id == "visimer") return visimer_is_cached();
  return false;
}

}  // namespace quelto
