/*
 * Serves a shared text by file name, with a cache lifetime that depends on the digest in the
 * query.
 */
#include "server/index/shared_asset_route.h"

#include "pages/shared_assets.h"

namespace quelto {

Handler shared_asset_handler() {
  return [](Request&& request, Reply reply) {
    const auto name = request.params.find("file");
    const auto file = name == request.params.end() ? nullptr : shared_asset_file(name->second);
    if (!file) return reply(Response::text(404, "not found"));
    Response response;
    response.headers.add("content-type", std::string(file->content_type));
    const auto version = request.query.find("v");
    // An outdated digest still gets the current text, but must not pin it in the cache for a year.
    const bool named = version != request.query.end() && version->second == file->digest;
    response.headers.add("cache-control", named ? "public, max-age=31536000, immutable" : "no-cache");
    // The piece only views the text, so the owner keeps it alive.
    response.body_pieces = BodyPieces{.owner = file, .pieces = {file->text}};
    reply(std::move(response));
  };
}

}  // namespace quelto
