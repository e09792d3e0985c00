#include "server/custom_css/custom_css_routes.h"

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "custom_css/custom_css.h"
#include "custom_css/template.h"
#include "platform/shell.h"
#include "server/settings/settings_reply.h"
#include "server/asset_response.h"
#include "server/typed_handler.h"

namespace quelto {
namespace {

constexpr std::string_view kCssType = "text/css; charset=utf-8";

// A missing or unreadable sheet reads as empty.
Handler custom_css_get() {
  return [](Request&&, Reply reply) { reply(asset_response(kCssType, read_custom_css().value_or(""))); };
}

Handler custom_css_template_get() {
  return [](Request&&, Reply reply) { reply(asset_response(kCssType, std::string(custom_css_template()))); };
}

// An existing sheet is opened as it is; a missing one starts as the template.
Handler custom_css_open() {
  return [](Request&&, Reply reply) {
    if (auto created = create_custom_css_if_missing(custom_css_template()); !created) {
      return reply(json_answer(500, {{"error", created.error()}, {"ok", false}}));
    }
    const auto path = custom_css_path();
    (void)platform::shell_open(path.string());  // no program for style sheets is not an error
    reply(json_answer(200, {{"ok", true}, {"path", path.string()}}));
  };
}

// A body without a text `css` is refused rather than taken as an empty sheet: emptying the sheet
// needs an explicit "".
Handler save_custom_css() {
  return with_body<nlohmann::json>([](Request&&, nlohmann::json body, Reply reply) {
    const auto css = body.is_object() ? body.find("css") : body.end();
    if (css == body.end() || !css->is_string()) {
      return reply(json_answer(400, {{"error", "css must be a string"}, {"ok", false}}));
    }
    const auto& text = css->get_ref<const std::string&>();
    if (text.size() > kCustomCssLimit) return reply(json_answer(413, {{"error", "css too large"}, {"ok", false}}));
    if (auto written = write_custom_css(text); !written) {
      return reply(json_answer(500, {{"error", written.error()}, {"ok", false}}));
    }
    reply(json_answer(200, {{"ok", true}}));
  });
}

}  // namespace

void bind_custom_css_routes(Router& router, Runtime& runtime) {
  router.bind("GET", "/_custom_css", on_blocking_pool(runtime, custom_css_get()));
  router.bind("GET", "/_custom_css/template", custom_css_template_get());
  router.bind("POST", "/_custom_css", on_blocking_pool(runtime, custom_css_open()));
  router.bind("POST", "/_custom_css/save", on_blocking_pool(runtime, save_custom_css()));
}

}  // namespace quelto
