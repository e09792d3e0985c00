#include "server/exports/image_inlining.h"

#include <map>
#include <optional>
#include <vector>

#include "renderer/html_rewrites.h"
#include "renderer/html_text.h"
#include "server/files/file_url.h"
#include "server/files/find_file_by_name.h"
#include "server/files/image_types.h"
#include "strings/ascii.h"
#include "strings/percent.h"
#include "util/base64.h"
#include "util/file_read.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

bool stays_remote(std::string_view source) {
  const std::string lower = ascii_lower(source.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("//") ||
         lower.starts_with("data:");
}

// A source that names a local image: its path as written and its content type.
struct LocalImage {
  std::string path;
  std::string_view type;
};

std::optional<LocalImage> local_image(std::string_view value) {
  // The attribute's text as the browser reads it: entities stand for the characters they name.
  const std::string source = unescape_html_text(value);
  if (stays_remote(source)) return std::nullopt;
  auto path = file_url_to_path(percent_decode(std::string_view(source).substr(0, source.find('#'))));
  if (!path) return std::nullopt;
  const auto type = image_content_type(path_extension(*path), true);
  if (!type) return std::nullopt;
  return LocalImage{std::move(*path), *type};
}

std::optional<std::string> data_uri(const fs::path& file, std::string_view type) {
  const auto bytes = read_whole_file(file);
  if (!bytes) return std::nullopt;
  std::string uri = "data:";
  uri += type;
  uri += ";base64,";
  uri += base64_encode(*bytes);
  return uri;
}

}  // namespace

std::string inline_local_images(std::string_view html, const fs::path& base_folder) {
  struct Placed {
    ImgSrcValue value;
    std::string path;  // the key of its data URI
  };
  std::vector<Placed> placed;
  // Each image is read once however often the page shows it; nothing: it could not be read.
  std::map<std::string, std::optional<std::string>, std::less<>> uris;
  std::map<std::string, std::string_view, std::less<>> missing_names;  // bare names to search for, with their types
  for (const ImgSrcValue& value : img_src_values(html)) {
    auto image = local_image(html.substr(value.begin, value.end - value.begin));
    if (!image) continue;
    auto [at, fresh] = uris.try_emplace(image->path);
    if (fresh) {
      at->second = data_uri(base_folder / image->path, image->type);
      if (!at->second && image->path.find_first_of("/\\") == std::string::npos) missing_names.emplace(image->path, image->type);
    }
    placed.push_back({value, image->path});
  }
  if (!missing_names.empty()) {
    std::vector<std::string> names;
    for (const auto& [name, type] : missing_names) names.push_back(name);
    for (const auto& [name, file] : find_files_by_name(base_folder, names)) uris[name] = data_uri(file, missing_names[name]);
  }

  std::size_t size = html.size();
  for (const Placed& image : placed) {
    if (const auto& uri = uris[image.path]) size += uri->size();
  }
  std::string out;
  out.reserve(size);
  std::size_t copied = 0;
  for (const Placed& image : placed) {
    const auto& uri = uris[image.path];
    if (!uri) continue;
    out.append(html.substr(copied, image.value.begin - copied));
    out.append(*uri);
    copied = image.value.end;
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace quelto
