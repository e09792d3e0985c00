/*
 * Wraps a rendered document into a page with its settings, styles, scripts and footer.
 * `page_shape` finds where the document's head and body tags are, `splice_page` puts the text
 * blocks there, and a new nonce is stamped on the finished page. The order within the blocks
 * matters, because later scripts read what earlier ones set. The engines are linked from the
 * website, and only those the content calls for.
 */
#include "server/exports/standalone_page.h"

#include <fmt/format.h>

#include <initializer_list>

#include "i18n/i18n.h"
#include "pages/page_scripts.h"
#include "pages/page_splice.h"
#include "pages/script_nonce.h"
#include "pages/script_text.h"
#include "renderer/content_features.h"
#include "renderer/main_style.h"
#include "services/service_urls.h"

namespace quelto {
namespace {

using enum PageScript;

// Keeps the highlight style sheet of the shown theme: at load and after every theme switch.
constexpr std::string_view kHighlightThemeScript =
    "(function(){function apply(){var dark=!!(window.__isThemeDark&&window.__isThemeDark());"
    "var light=document.getElementById('__md_hl_light'),night=document.getElementById('__md_hl_dark');"
    "if(light)light.disabled=dark;if(night)night.disabled=!dark;}apply();var previous=window.__toggleTheme;"
    "if(typeof previous==='function'){window.__toggleTheme=function(){var result=previous.apply(this,arguments);"
    "apply();return result;};}})();";

// An engine script of the maker's website.
void append_site_script(std::string& out, std::string_view site, std::string_view file) {
  out += "\r\n";
  // Cuts the closing bracket off the shared opening tag so that the src attribute can be added to
  // it.
  out += script_open_tag().substr(0, script_open_tag().size() - 1);
  out += fmt::format(" src=\"{}/static/{}\"></script>\r\n", site, file);
}

std::string head_text(const StandalonePageParts& parts) {
  // A policy in a meta tag governs only what comes after it, so it leads the block. It lets
  // scripts run only with the page's nonce, and the slot holds that nonce's place until the page
  // is stamped.
  std::string head = fmt::format(
      "\r\n<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'nonce-{}'; object-src 'none'; "
      "base-uri 'none'\">\r\n",
      nonce_slot());
  append_value_script(head, {"window.__mdExportStatic=true;"});
  // The settings stand here as a bare JavaScript value, so they must arrive already escaped for a
  // script, as `export_settings_json` leaves them.
  append_value_script(head, {"window.__mdUiSettings=", parts.settings_json, ";\r\n", page_script(export_settings)});
  // Must come before the theme, colour scheme and corner style scripts below, which fall back to
  // these globals.
  append_value_script(head, {parts.globals});
  const std::string_view lang = current_lang_code();
  append_value_script(head, {"window.__i18n=", json_for_script(i18n_dump_json()), ";window.__lang=\"", lang,
                             "\";document.documentElement.lang=\"", lang, "\";"});
  append_script_blocks(head, {i18n, theme, color_scheme, corner_style});
  head += main_style_block();
  return head;
}

std::string footer() {
  // The link is passed into the translated sentence as a value, so each language can place it
  // where it fits.
  const std::string link = fmt::format("<a href=\"{}/?utm_source=export&utm_medium=html\" style=\"color:inherit;\">quelto</a>",
                                       site_url());
  return fmt::format(
      "\r\n<footer style=\"margin-top:56px;padding-top:14px;border-top:1px solid rgba(128,128,128,.25);"
      "text-align:center;font-size:12px;color:#9ca3af;\">{}</footer>\r\n",
      tr("exportHtml.madeWith", {{"link", link}}));
}

// Each engine's tag is added before the loader that uses it. A document with no diagrams, formulas
// or code gets only the common scripts and viewers.
std::string body_scripts(std::uint32_t features) {
  const std::string site = site_url();
  std::string scripts = common_ui_script_block();
  append_script_blocks(scripts, {find_bar, smooth_scroll, outline, heading_fold, reading_position, scrollbars});
  // The loaders' shared part: in an exported page it waits for the website's engines the page links.
  if (features & (kHasMermaid | kHasMath | kHasCodeBlock)) append_script_blocks(scripts, {engine_prompt});
  if (features & kHasMermaid) {
    append_site_script(scripts, site, "mermaid.min.js");
    append_script_blocks(scripts, {mermaid_loader});
  }
  if (features & kHasMath) {
    scripts += fmt::format("\r\n<link rel=\"stylesheet\" href=\"{}/static/katex/katex.min.css\">", site);
    append_site_script(scripts, site, "katex/katex.min.js");
    append_script_blocks(scripts, {katex_loader});
  }
  // The engine and its style sheets depend on a language class, but the loader further down on any
  // code block, so a page whose code names no language has the loader without the engine.
  if (features & kHasLanguageClass) {
    scripts += fmt::format(
        "\r\n<link rel=\"stylesheet\" href=\"{0}/static/github.min.css\" id=\"__md_hl_light\">\r\n"
        "<link rel=\"stylesheet\" href=\"{0}/static/github-dark.min.css\" id=\"__md_hl_dark\">\r\n",
        site);
    // This script runs as soon as it is read and finds the style sheets by id, so both links must
    // already stand above it.
    append_value_script(scripts, {kHighlightThemeScript});
    append_site_script(scripts, site, "highlight.min.js");
  }
  if (features & kHasCodeBlock) append_script_blocks(scripts, {highlight_loader});
  append_script_blocks(scripts, {zoom_fonts, table_viewer, table_widths, image_viewer});
  return scripts;
}

}  // namespace

std::string standalone_page(std::string_view body, const StandalonePageParts& parts) {
  const PageShape shape = page_shape(body);
  PageInserts inserts;
  // The features are read from the document alone, before any of the page's own scripts are added
  // to it.
  inserts.body_end = footer() + body_scripts(content_features(body));
  std::string head = head_text(parts);
  // Without a head the settings and styles lead the body: scripts placed there still run before
  // the document's content is read.
  const bool head_in_body = !shape.head_close && shape.body_close;
  // With a closing head tag the block goes at the head's end. Without one, a document that has a
  // closing body tag takes the block at the start of its body.
  if (!head_in_body) inserts.head_end = head;
  if (head_in_body && shape.body_open_end) inserts.body_start = head;
  std::string page = splice_page(body, shape, inserts);
  // There is a closing body tag but no opening one to insert after, so the block goes in front of
  // the whole page.
  if (head_in_body && !shape.body_open_end) page.insert(0, head);
  // A head without a body end: the footer and scripts close the page.
  if (shape.head_close && !shape.body_close) page += inserts.body_end;
  // Stamping comes last so that the policy and the script tags from every block get the same
  // nonce; a block added later would miss it.
  return NoncedPage{std::move(page)}.stamped(new_script_nonce());
}

}  // namespace quelto
