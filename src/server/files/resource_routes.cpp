#include "server/files/resource_routes.h"

#include <algorithm>

#include "server/files/document_folder.h"
#include "server/files/file_url.h"
#include "server/files/find_file_by_name.h"
#include "server/files/image_types.h"
#include "server/asset_response.h"
#include "server/state_read.h"
#include "server/typed_handler.h"
#include "strings/percent.h"
#include "util/file_read.h"
#include "util/path_within.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

Response serve_file(const fs::path& path, std::string_view content_type) {
  auto bytes = read_whole_file(path);
  if (!bytes) return Response::empty(404);
  return asset_response(content_type, std::move(*bytes));
}

// The page's policy lets scripts load from folders under "/_static/"; a document's own files must
// never answer there, whatever their name.
bool is_program_static_path(std::string_view captured) { return captured.starts_with("_static/"); }

// GET /*path: an image inside the folder of the requesting tab's document.
Response document_relative_file(const AppState& state, const Request& request) {
  const std::string& captured = request.params.at("path");
  auto type = image_content_type(path_extension(captured), false);
  if (!type || is_program_static_path(captured)) return Response::empty(404);
  auto base = canonical_document_folder(
      referer_document(state, request, "[tab] /*path 子资源无 ?tab= Referer（{}），回退激活 tab", captured));
  if (!base) return Response::empty(404);
  auto candidate = resolve_reference(*base, captured);
  if (!candidate || !path_is_within(*base, *candidate)) return Response::empty(404);
  return serve_file(*candidate, *type);
}

// The path text of a `src` reference: decoded once more, cut at '#' and '?', "file://" resolved.
std::optional<std::string> image_reference(std::string_view src) {
  std::string text = percent_decode(src);
  text.resize(std::min(text.find('#'), text.size()));
  text.resize(std::min(text.find('?'), text.size()));
  if (text.empty()) return std::nullopt;
  return file_url_to_path(text);
}

// GET /_img?src=: an image reference of the document, anywhere on the disk, or found by its name.
Response image_file(const AppState& state, const Request& request) {
  auto src = request.query.find("src");
  if (src == request.query.end() || src->second.empty()) return Response::empty(404);
  const fs::path document =
      referer_document(state, request, "[tab] /_img 无 ?tab= Referer（src={}），回退激活 tab", src->second);
  auto reference = image_reference(src->second);
  if (!reference || !image_content_type(path_extension(*reference), true)) return Response::empty(404);
  auto base = canonical_document_folder(document);
  if (!base) return Response::empty(404);
  std::optional<fs::path> served = resolve_reference(*base, *reference);
  std::error_code error;
  if (!served || !fs::is_regular_file(*served, error)) {
    served.reset();
    if (reference->find_first_of("/\\") == std::string::npos) served = find_file_by_name(*base, *reference);
  }
  if (!served) return Response::empty(404);
  // A link named like an image must not serve whatever it points to.
  auto type = image_content_type(path_extension(served->string()), true);
  if (!type) return Response::empty(404);
  return serve_file(*served, *type);
}

}  // namespace

void bind_resource_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("GET", "/*path", on_blocking_pool(runtime, state_read(state, &document_relative_file)));
  router.bind("GET", "/_img", on_blocking_pool(runtime, state_read(state, &image_file)));
}

}  // namespace quelto
