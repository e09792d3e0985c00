/*
 * Serves the JavaScript files of two engines from their own folders, after matching the requested
 * name against that engine's catalogue list.
 */
#include "server/plugins/plugin_engine_files.h"

#include <algorithm>
#include <span>

#include "config/paths.h"
#include "engines/engine_catalogue.h"
#include "server/cached_file.h"

namespace quelto {

namespace {

// A name outside the catalogue answers without touching the disk.
Response serve_named(std::span<const std::string_view> names, const std::filesystem::path& folder,
                     std::string_view file, std::string_view missing_text) {
  // The whole name must equal an entry, so an unlisted one such as "../x" gets its 404 before it
  // becomes part of a path.
  if (std::ranges::find(names, file) == names.end()) return Response::text(404, "not found");
  return serve_cached_file(folder / file, {kJavaScriptType, kDayCache, missing_text});
}

}  // namespace

Response serve_markmap_file(std::string_view file) {
  return serve_named(kMarkmapFiles, markmap_dir(), file, "markmap not cached");
}

Response serve_visimer_file(std::string_view file) {
  return serve_named(kVisimerFiles, visimer_engines_dir(), file, "visimer not cached");
}

}  // namespace quelto
