#include "server/editorjs/editor_bundle.h"

#include <fmt/format.h>

#include "debug_log/debug_log.h"
#include "embedded_assets.h"
#include "server/page_helpers.h"

namespace quelto {

Handler serve_cm6_bundle() {
  return [](Request&&, Reply reply) {
    const std::string_view bundle = find_embedded_asset("editor/cm6.min.js").value_or("");
    debug_log(fmt::format("[EditorJS] serve embedded cm6.min.js ({} bytes)", bundle.size()));
    reply(js_response(std::string(bundle)));
  };
}

}  // namespace quelto
