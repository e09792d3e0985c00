#include "server/editorjs/editor_bundle.h"

#include <fmt/format.h>

#include "config/paths.h"
#include "debug_log/debug_log.h"
#include "embedded_assets.h"
#include "engines/editor_bundle_download.h"
#include "engines/engine_cache.h"
#include "server/page_helpers.h"
#include "server/typed_handler.h"

namespace quelto {

namespace {

// The built-in copy of an asset, named in the log line of every request for it.
Handler serve_embedded_editor_asset(std::string_view asset, std::string_view logged_name) {
  return [asset, logged_name](Request&&, Reply reply) {
    const std::string_view text = find_embedded_asset(asset).value_or("");
    debug_log(fmt::format("[EditorJS] serve embedded {} ({} bytes)", logged_name, text.size()));
    reply(js_response(std::string(text)));
  };
}

std::string_view builtin_editor() { return find_embedded_asset("editor/editor.js").value_or(""); }

}  // namespace

Handler serve_cm6_bundle() { return serve_embedded_editor_asset("editor/cm6.min.js", "cm6.min.js"); }

void bind_editor_bundle_routes(Router& router, Runtime& runtime) {
  router.bind("GET", "/_editorjs/cm6.js", serve_cm6_bundle());
  router.bind("GET", "/_editorjs/editor.js", serve_embedded_editor_asset("editor/editor.js", "editor.js"));
  router.bind("GET", "/_editorjs/status", on_blocking_pool(runtime, [](Request&&, Reply reply) {
    reply(Response::json(200, path_exists(editor_bundle_path()) ? R"({"cached":true})" : R"({"cached":false})"));
  }));
  // The site may be slow: a long wait, never a thread of the blocking pool.
  router.bind("POST", "/_editorjs/download", [&runtime](Request&&, Reply reply) {
    runtime.spawn_long_wait([reply = std::move(reply)] {
      EngineReply answer = download_editor_bundle(builtin_editor());
      reply(Response::json(answer.status, std::move(answer.body)));
    });
  });
}

}  // namespace quelto
