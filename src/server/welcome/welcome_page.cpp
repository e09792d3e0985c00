/*
 * Fills the embedded welcome template with the state of the `.md` association, the app version and
 * the language, then puts the boot scripts into its head. For the dialog, render_welcome_dialog
 * gathers the association from the registry and the tab setting from the configuration, and hands
 * both to build_welcome_html. That function takes its state as arguments, so another caller can
 * supply its own. Translated texts and the other program's path are escaped before they enter the
 * markup.
 */
#include "server/welcome/welcome_page.h"

#include <fmt/format.h>

#include "config/config_file.h"
#include "embedded_assets.h"
#include "i18n/i18n.h"
#include "pages/script_nonce.h"
#include "pages/script_text.h"
#include "registry/association_state.h"
#include "renderer/html_text.h"
#include "server/page_helpers.h"
#include "strings/replace.h"
#include "update/app_version.h"

namespace quelto {

namespace {

// Chooses between two cards. A green one with an unbind button appears when `.md` opens with this
// executable; in the other cases an amber one offers set_default. Being bound elsewhere and not
// being bound at all differ just in the sentence shown.
std::string association_card(const AssociationView& association) {
  // `text` goes into the markup as it is, because the bound sentence may carry a <strong> element;
  // callers must escape it first. The title, badge and button label are escaped here.
  const auto card = [](std::string_view dot, std::string_view badge, const std::string& text, std::string_view action,
                       std::string_view button_key, bool primary) {
    return fmt::format(
        "<div class=\"card\" id=\"assoc-card\"><div class=\"card-head\"><h2><span class=\"dot {}\"></span>{}</h2>"
        "<span class=\"badge{}\">{}</span></div><p class=\"assoc-text\">{}</p>"
        "<button type=\"button\" class=\"btn{}\" data-welcome-action=\"{}\">{}</button></div>",
        dot, html_text_escape(tr_plain("welcome.assocTitle")), primary ? "" : " on", html_text_escape(tr_plain(badge)),
        text, primary ? " primary" : "", action, html_text_escape(tr_plain(button_key)));
  };
  if (association.bound && association.ours) {
    // The part of the sentence that says what to do is set in bold.
    std::string text = html_text_escape(tr_plain("welcome.statusBound"));
    // Escaped the same way as the sentence, so that the search still matches when the phrase holds
    // a character such as "&". An empty phrase would match at position 0 and is ruled out; a
    // translation whose phrase does not occur in its sentence stays without bold.
    const std::string emphasis = html_text_escape(tr_plain("welcome.statusBoundEm"));
    if (const auto at = text.find(emphasis); !emphasis.empty() && at != std::string::npos)
      text.replace(at, emphasis.size(), "<strong>" + emphasis + "</strong>");
    return card("green", "welcome.bound", text, "unbind", "previewBtn.unbind", false);
  }
  const std::string text =
      association.bound
          ? html_text_escape(tr("welcome.statusBoundElsewhere", {{"path", association.other_program}}))
          : html_text_escape(tr_plain("welcome.statusUnbound"));
  return card("amber", "welcome.notBoundCur", text, "set_default", "welcome.setDefault", true);
}

// The translations and language are set in an inline script placed before the tag that loads
// /_i18n.js, so they exist by the time that file runs. The literal closes the script element that
// script_open_tag() begins.
std::string boot_scripts(const std::string& token, std::uint64_t tab_id, bool tabs_enabled) {
  const std::string_view lang = current_lang_code();
  return fmt::format(
      "{}{}window.__i18n={};window.__lang=\"{}\";window.__mdIsMac=false;window.__mdIsIntl=false;"
      "window.__mdWelcomeTabsEnabled={};</script><script nonce=\"{}\" src=\"/_i18n.js\"></script>",
      tab_boot_script(token, tab_id), script_open_tag(), json_for_script(i18n_dump_json()), js_string_escape(lang),
      tabs_enabled ? "true" : "false", nonce_slot());
}

}  // namespace

std::string build_welcome_html(const AssociationView& association, const std::string& token, std::uint64_t tab_id,
                               bool tabs_enabled) {
  // A missing template gives an empty string rather than an error.
  std::string page(find_embedded_asset("welcome/welcome.html").value_or(""));
  page = replaced_all(page, "{{ASSOC_CARD}}", association_card(association));
  page = replaced_all(page, "{{VERSION_LINE}}", fmt::format("<p class=\"muted\"> v{}</p>", kAppVersion));
  // Matches the template's opening tag literally: if its spelling or attributes change there, the
  // page keeps the template's language.
  page = replaced_all(page, "<html lang=\"en\">", fmt::format("<html lang=\"{}\">", html_text_escape(current_lang_code())));
  // If no place for the scripts is found, the page is returned without them.
  return insert_before_tag(page, "</head>", boot_scripts(token, tab_id, tabs_enabled), false).value_or(page);
}

AssociationView current_association_view() {
  // Ownership is asked just when something is bound, so `ours` implies `bound`. The open command
  // is read when another program holds the association, and a failed read leaves the path empty.
  const bool bound = is_md_bound();
  const bool ours = bound && association_is_ours();
  return {.bound = bound, .ours = ours, .other_program = bound && !ours ? read_open_command().value_or("") : ""};
}

// A tabs_enabled value missing from the configuration counts as off.
std::string render_welcome_dialog(const std::string& token, std::uint64_t tab_id) {
  return build_welcome_html(current_association_view(), token, tab_id, load_config().ui.tabs_enabled.value_or(false));
}

}  // namespace quelto
