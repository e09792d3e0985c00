/*
 * Describes the file behind a local link as JSON for the preview card. The link is resolved
 * against the document, first as Markdown and then as any other file, and the kind found that way
 * decides whether and how an excerpt is made.
 */
#include "server/linkpreview/file_preview.h"

#include <array>

#include <nlohmann/json.hpp>

#include "links/document_links.h"
#include "server/files/image_types.h"
#include "server/files/json_answers.h"
#include "server/linkpreview/file_excerpt.h"
#include "server/linkpreview/preview_text.h"
#include "strings/utf8.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

// The comparison is exact, so the extension has to come in lower case and without its dot.
// Anything unlisted is a plain "file" and gets no excerpt.
std::string_view kind_by_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 13> kTextExtensions{
      "txt", "log", "csv", "tsv", "json", "xml", "yaml", "yml", "toml", "ini", "conf", "cfg", "mdx"};
  if (image_content_type(extension, true)) return "image";
  for (std::string_view text : kTextExtensions) {
    if (text == extension) return "text";
  }
  return "file";
}

Response preview_local_file(const fs::path& path, std::string_view kind) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // Stays JSON null for images and other files, and for text that could not be read.
  nlohmann::json excerpt;
  if (kind == "md" || kind == "text") {
    if (auto head = read_text_head(path)) excerpt = kind == "md" ? markdown_excerpt(*head) : plain_excerpt(*head);
  }
  return json_reply(200, {{"kind", std::string(kind)},
                          {"path", path_text(path)},
                          {"name", path_text(path.filename())},
                          {"dir", path_text(path.parent_path())},
                          {"size", error ? 0 : size},
                          {"excerpt", std::move(excerpt)}});
}

}  // namespace

Response file_link_preview(const fs::path& document, std::string_view href) {
  if (href.empty()) return preview_error("missing href");
  // Markdown has to be tried first, since the general branch has no "md" kind and would lose the
  // excerpt.
  if (auto markdown = resolve_md_link(document, href)) return preview_local_file(*markdown, "md");
  if (auto file = resolve_file_link(document, href)) {
    return preview_local_file(*file, kind_by_extension(path_extension(file->native())));
  }
  return json_reply(404, {{"kind", "missing"}});
}

}  // namespace quelto
