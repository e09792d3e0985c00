/*
 * Builds handlers that answer with image bytes, taken either from the assets embedded in the
 * program or from a PNG file the user supplies.
 */
#include "server/files/app_images.h"

#include <string>

#include "config/paths.h"
#include "embedded_assets.h"
#include "server/asset_response.h"
#include "text/read_text.h"

namespace quelto {

namespace {

// A missing asset yields an empty string, so the handlers still reply, with an empty body.
std::string embedded(std::string_view path) { return std::string(find_embedded_asset(path).value_or("")); }

}  // namespace

Handler serve_logo_png() {
  return [](Request&&, Reply reply) { reply(asset_response("image/png", embedded("assets/logo.png"))); };
}

Handler serve_app_icon() {
  return [](Request&&, Reply reply) {
    // The file is read anew on each request, so a replaced icon shows without a restart.
    auto custom = read_file_bytes(custom_icon_png_path());
    Response response = custom && !custom->empty() ? asset_response("image/png", std::move(*custom))
                                                   : asset_response("image/x-icon", embedded("assets/app.ico"));
    response.headers.add("cache-control", "no-store");
    reply(std::move(response));
  };
}

}  // namespace quelto
