// POST /_edit/render and POST /_edit/prepare-render: HTML for the blocks an editing page replaces in
// place, and the render an editing session skipped, done before the page reloads.
#include <nlohmann/json.hpp>

#include "renderer/html_rewrites.h"
#include "renderer/render_pipeline.h"
#include "server/bodies/edit_bodies.h"
#include "server/editor_api/edit_reply.h"
#include "server/editor_api/editor_handlers.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/unicode_space.h"
#include "tab_render/tab_render.h"

namespace quelto {
namespace {

// What lies between the "<body ...>" tag and the last "</body>", trimmed; a text without both (an
// empty range renders to nothing) is kept whole.
std::string_view body_of(std::string_view page) {
  const std::size_t body = page.find("<body");
  const std::size_t open_end = body == std::string_view::npos ? body : page.find('>', body);
  const std::size_t close = page.rfind("</body>");
  if (open_end == std::string_view::npos || close == std::string_view::npos || open_end + 1 > close) return page;
  return trim_unicode(page.substr(open_end + 1, close - open_end - 1));
}

}  // namespace

Handler render_edit_preview() {
  return with_body<EditorSaveRequest>([](Request&&, EditorSaveRequest body, Reply reply) {
    const auto page = render_line_range(body.content, body.start, body.end);
    if (!page) {
      reply(edit_failure(500, "渲染失败: " + page.error()));
      return;
    }
    reply(json_answer(200, {{"html", rewrite_img_srcs(body_of(*page), std::nullopt)}, {"ok", true}}));
  });
}

Handler edit_prepare_render_handler(std::shared_ptr<AppState> state, Runtime& runtime) {
  return [state = std::move(state), &runtime](Request&& request, Reply reply) {
    ensure_rendered(runtime, tab_from_header(*state, request.headers),
                    [reply = std::move(reply)] { reply(Response::json(200, R"({"ok":true})")); });
  };
}

}  // namespace quelto
