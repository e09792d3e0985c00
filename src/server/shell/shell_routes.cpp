/*
 * Binds the routes around the page itself: title, welcome dialog, icons and on-demand scripts. The
 * title and dialog handlers find their tab from the request, read the page settings anew each time
 * and hold a shared reference to the state. The dialog is rendered first and then gets a theme
 * script at the start of its head and a style block at the end. Script routes answer directly from
 * text held in the program, while the title and dialog go through the blocking pool.
 */
#include "server/shell/shell_routes.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "config/window_title.h"
#include "embedded_assets.h"
#include "pages/page_scripts.h"
#include "pages/script_text.h"
#include "renderer/html_text.h"
#include "renderer/main_style.h"
#include "server/files/app_images.h"
#include "server/index/page_response.h"
#include "server/index/page_settings.h"
#include "server/page_helpers.h"
#include "server/shell/script_bundles.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "server/welcome/welcome_page.h"

namespace quelto {

namespace {

// A path that is not embedded gives empty text, so a missing sheet leaves a gap in the style block
// and raises no error.
std::string_view asset(std::string_view path) { return find_embedded_asset(path).value_or(""); }

// Sets data-theme on the root element before the body is parsed, so the dialog does not first show
// in the wrong colours. A setting other than dark or light falls back to the stored choice, then
// to the system's preference; the try block covers browsers that refuse localStorage. The theme is
// escaped because it lands inside a quoted script string, and literal braces are doubled for fmt.
std::string welcome_theme_script(std::string_view theme) {
  return fmt::format(
      "{}window.__mdWelcomeDialog=true;(function(){{var t='{}';"
      "if(t!=='dark'&&t!=='light'){{try{{t=localStorage.getItem('quelto-theme')}}catch(e){{}}}}"
      "if(t!=='dark'&&t!=='light'){{t=(window.matchMedia&&window.matchMedia('(prefers-color-scheme: dark)')"
      ".matches)?'dark':'light';}}document.documentElement.setAttribute('data-theme',t);}})();</script>",
      script_open_tag(), js_string_escape(theme));
}

// The page's utility classes come first: the main server has no /_static/style.css, which the
// page links for the welcome window, and without them the page's hidden overlays would cover it.
std::string welcome_dialog_style() {
  // At equal specificity later rules win, so the dark variables follow the light ones and the
  // dialog's own sheet comes last.
  return fmt::format("<style>{}{}{}{}</style>", style_element_text(asset("welcome/style.css")),
                     welcome_theme_vars_css("/* @md-vars-begin", "/* @md-vars-end"),
                     welcome_theme_vars_css("/* @md-vars-dark-begin", "/* @md-vars-dark-end"),
                     asset("preview/style/welcome-dialog.css"));
}

}  // namespace

Handler title_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto tab = tab_from_header(*state, request.headers);
    const std::string title = window_title(tab->md_file->copy(), read_page_settings().title_format);
    // An ordered_json keeps title before maximized; a plain json object would sort the keys.
    const nlohmann::ordered_json body = {{"title", title}, {"maximized", state->maximized.load()}};
    reply(Response::json(200, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  };
}

Handler welcome_dialog_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto tab = tab_from_query(*state, request.query);
    std::string page = render_welcome_dialog(state->token, tab->id);
    if (const std::size_t head = page.find("<head>"); head != std::string::npos) {
      // The 6 is the length of "<head>", so the script lands right after the tag, ahead of
      // everything else in the head.
      page.insert(head + 6, welcome_theme_script(read_page_settings().theme));
    }
    // When insert_before_tag gives no result, value_or keeps the page as it was, without the extra
    // styles.
    page = insert_before_tag(page, "</head>", welcome_dialog_style(), false).value_or(std::move(page));
    reply(page_response(NoncedPage{std::move(page)}, request.headers.first("host").value_or("")));
  };
}

void bind_shell_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("GET", "/_title", on_blocking_pool(runtime, title_handler(state)));
  router.bind("GET", "/welcome-dialog", on_blocking_pool(runtime, welcome_dialog_handler(state)));
  router.bind("GET", "/_static/logo.png", serve_logo_png());
  router.bind("GET", "/_app_icon", on_blocking_pool(runtime, serve_app_icon()));
  router.bind("GET", "/favicon.ico", on_blocking_pool(runtime, serve_app_icon()));
  // Takes the bundle function and not its text, so a bundle is joined at its first request and not
  // while routes are bound.
  const auto script = [](const std::string& (*bundle)()) -> Handler {
    return [bundle](Request&&, Reply reply) { reply(js_response(bundle())); };
  };
  const auto single = [](PageScript which) -> Handler {
    return [which](Request&&, Reply reply) { reply(js_response(std::string(page_script(which)))); };
  };
  router.bind("GET", "/_editjs/edit.js", script(&edit_js_bundle));
  router.bind("GET", "/_editjs/settings.js", script(&settings_js_bundle));
  router.bind("GET", "/_editjs/highlight.js", single(PageScript::highlight_loader));
  router.bind("GET", "/_editjs/mindmap.js", single(PageScript::mindmap));
  router.bind("GET", "/_editjs/mermaid.js", single(PageScript::mermaid_loader));
  router.bind("GET", "/_editjs/katex.js", single(PageScript::katex_loader));
}

}  // namespace quelto
