#include "server/settings/editor_font_routes.h"

#include <array>
#include <nlohmann/json.hpp>

#include "app_state/page_events.h"
#include "config/config_file.h"
#include "config/config_transaction.h"
#include "editor/editor_detection.h"
#include "fonts/installed_fonts.h"
#include "i18n/i18n.h"
#include "renderer/page_facts.h"
#include "server/bodies/settings_bodies.h"
#include "server/settings/settings_reply.h"
#include "server/stamp_fields.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "tab_render/render_ahead.h"

namespace quelto {
namespace {

// Probed in this order; "notepad" is always there.
constexpr std::array<std::string_view, 4> kProbedEditors = {"subl", "code", "notepad++", "emeditor"};

Response saved_or_failure(const std::expected<void, std::string>& saved) {
  if (!saved) {
    return json_answer(500, {{"error", tr("serverMsg.saveConfigFailed", {{"msg", saved.error()}})}, {"ok", false}});
  }
  return json_answer(200, {{"ok", true}});
}

Handler editor_get_handler() {
  return [](Request&&, Reply reply) {
    nlohmann::json available;
    for (const auto id : kProbedEditors) available[std::string(id)] = editor_available(id);
    available["notepad"] = true;
    reply(json_answer(200, {{"available", available}, {"current", load_config().editor}}));
  };
}

Handler editor_set_handler() {
  return with_body<EditorSetRequest>([](Request&&, EditorSetRequest body, Reply reply) {
    reply(saved_or_failure(update_config([&](AppConfig& config) { config.editor = body.editor; })));
  });
}

Handler fonts_get_handler() {
  return [](Request&&, Reply reply) { reply(json_answer(200, {{"fonts", installed_fonts()}})); };
}

Handler font_config_get_handler() {
  return [](Request&&, Reply reply) {
    const AppConfig config = load_config();
    reply(json_answer(200, {{"md_code_font", config.md_code_font}, {"md_font", config.md_font}}));
  };
}

// Pages take the fonts when they are next assembled: the requesting page shows them itself, the
// other tabs' pages are told that they are out of date.
Handler font_config_set_handler(std::shared_ptr<AppState> state) {
  return with_body<FontConfigRequest>([state = std::move(state)](Request&& request, FontConfigRequest body, Reply reply) {
    auto saved = update_config([&](AppConfig& config) {
      if (body.md_font) config.md_font = *body.md_font;
      if (body.md_code_font) config.md_code_font = *body.md_code_font;
    });
    if (saved) {
      broadcast_to_other_tabs(*state, *tab_from_header(*state, request.headers), std::string(kSettingsChanged));
      send_user_event(*state, user_events::RebuildHiddenPages{});  // built again while hidden
    }
    reply(saved_or_failure(std::move(saved)));
  });
}

Handler linebreak_get_handler() {
  return [](Request&&, Reply reply) {
    reply(json_answer(200, {{"hard_soft_breaks", load_config().hard_soft_breaks}}));
  };
}

Handler linebreak_set_handler(std::shared_ptr<AppState> state) {
  return with_body<LinebreakRequest>([state = std::move(state)](Request&&, LinebreakRequest body, Reply reply) {
    // Marking the mode as chosen keeps the start-up default from turning it back on.
    auto saved = update_config([&](AppConfig& config) {
      config.hard_soft_breaks = body.hard_soft_breaks;
      config.hard_soft_breaks_set = body.hard_soft_breaks;
    });
    if (saved) rerender_all_tabs(*state);
    reply(saved_or_failure(saved));
  });
}

// No rendering here: the page gets what the tab holds, even before its first render.
Handler preview_html_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto tab = tab_from_header(*state, request.headers);
    const auto document = tab->md_file->copy();
    const auto folder = document.has_parent_path() ? std::optional(document.parent_path()) : std::nullopt;
    // The facts were found right after the render that this request follows.
    const PageVersion version = tab->html.version();
    nlohmann::json answer{{"html", *with_image_routes(version.text, page_facts(version.text), folder)}};
    // The stamp of the file the page was rendered from, as the document's text is read with one: the
    // page takes a text it read for this page's only when the two agree.
    add_stamp_fields(answer, version.source);
    reply(json_answer(200, answer));
  };
}

}  // namespace

void rerender_all_tabs(const AppState& state) {
  const TabList tabs = state.tabs.read([](const TabList& list) { return list; });
  for (const auto& tab : tabs) {
    DocumentRender rendered = read_and_render(tab->md_file->copy());
    if (!rendered.html) continue;
    tab->html.set(std::move(*rendered.html), rendered.stamp);
    broadcast_event(*tab, "re-render");
  }
}

void bind_editor_font_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  // Configuration reads and writes, program probes and renders all block.
  router.bind("GET", "/_editor", on_blocking_pool(runtime, editor_get_handler()));
  router.bind("POST", "/_editor", on_blocking_pool(runtime, editor_set_handler()));
  router.bind("GET", "/_fonts", on_blocking_pool(runtime, fonts_get_handler()));
  router.bind("GET", "/_font_config", on_blocking_pool(runtime, font_config_get_handler()));
  router.bind("POST", "/_font_config", on_blocking_pool(runtime, font_config_set_handler(state)));
  router.bind("GET", "/_linebreak", on_blocking_pool(runtime, linebreak_get_handler()));
  router.bind("POST", "/_linebreak", on_blocking_pool(runtime, linebreak_set_handler(state)));
  router.bind("GET", "/_preview/html", preview_html_handler(state));
}

}  // namespace quelto
