/*
 * Resolves a document's links to existing files. The link text is filtered first, without touching
 * the disk; what remains is joined to the document's canonical folder and made canonical itself.
 * Failures of either step come back as an empty result, not as an exception.
 */
#include "links/document_links.h"

#include "links/wiki_targets.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

bool has_control_character(std::string_view text) {
  for (const char c : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::optional<fs::path> existing_file_beside(const fs::path& document, std::string_view reference) {
  auto folder = canonical_document_folder(document);
  if (!folder) return std::nullopt;
  std::error_code error;
  // canonical fails for a path that does not exist, so a missing file ends here; the next test
  // turns away folders.
  fs::path candidate = fs::canonical(*folder / fs::path(reference), error);
  if (error || !fs::is_regular_file(candidate, error)) return std::nullopt;
  return candidate;
}

}  // namespace

std::optional<fs::path> canonical_document_folder(const fs::path& document) {
  const fs::path folder = document.parent_path();
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  fs::path canonical = fs::canonical(folder, error);
  if (error) return std::nullopt;
  return canonical;
}

std::optional<std::string_view> relative_link_reference(std::string_view link, bool cut_query) {
  std::string_view reference = strip_link_fragment(trim_unicode(link));
  // With no '?', find gives npos and substr keeps everything.
  if (cut_query) reference = reference.substr(0, reference.find('?'));
  if (reference.empty() || (reference.size() >= 2 && reference[1] == ':') || reference.starts_with("\\\\") ||
      reference.starts_with('/') || reference.find("://") != std::string_view::npos ||
      has_control_character(reference)) {
    return std::nullopt;
  }
  return reference;
}

std::optional<fs::path> resolve_md_link(const fs::path& document, std::string_view link) {
  // The query stays on, so "a.md?x" has the extension "md?x" and is refused here, while
  // resolve_file_link cuts it to "a.md".
  auto reference = relative_link_reference(link, false);
  if (!reference || !is_markdown_extension(ascii_lower(link_extension(*reference)))) return std::nullopt;
  return existing_file_beside(document, *reference);
}

std::optional<fs::path> resolve_file_link(const fs::path& document, std::string_view link) {
  auto reference = relative_link_reference(link, true);
  if (!reference) return std::nullopt;
  return existing_file_beside(document, *reference);
}

}  // namespace quelto
