#include "server/files/document_folder.h"

#include <fmt/format.h>

#include <cstdio>

#include "server/tab_lookup.h"

namespace quelto {

namespace fs = std::filesystem;

fs::path referer_document(const AppState& state, const Request& request, std::string_view fallback_line,
                          std::string_view subject) {
  auto referer = request.headers.first("referer");
  if (referer && !is_visible_ascii(*referer)) referer.reset();
  auto tab = tab_from_referer(state, referer);
  if (!tab) {
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(fallback_line), subject));
    tab = current_tab(state);
  }
  return tab->md_file->copy();
}

std::optional<fs::path> resolve_reference(const fs::path& base, std::string_view reference) {
  // The system would read the text only up to a NUL byte, so a NUL could hide what follows it.
  if (reference.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code error;
  fs::path resolved = fs::canonical(base / fs::path(reference), error);
  if (error) return std::nullopt;
  return resolved;
}

}  // namespace quelto
