/*
 * Reads the file from disk on each call, so a replaced file is served without a restart; the given
 * cache-control is added only to a successful answer.
 */
#include "server/cached_file.h"

#include "util/file_read.h"

namespace quelto {

Response serve_cached_file(const std::filesystem::path& path, const CachedFile& file) {
  auto content = read_whole_file(path);
  if (!content) return Response::text(404, std::string(file.missing_text));
  Response response;
  response.headers.add("content-type", std::string(file.content_type));
  response.headers.add("cache-control", std::string(file.cache_control));
  response.body = std::move(*content);
  return response;
}

}  // namespace quelto
