#include "pages/page_scripts.h"

#include <array>
#include <fmt/format.h>

#include "embedded_assets.h"
#include "i18n/i18n.h"
#include "pages/script_nonce.h"
#include "pages/script_text.h"
#include "services/service_urls.h"
#include "strings/replace.h"
#include "update/app_version.h"

namespace quelto {

namespace {

constexpr std::array<std::string_view, kPageScriptCount> kNames = {
    "storage-seed",     "shortcut-seed",  "shortcut-preset",     "i18n",          "theme",
    "color-scheme",     "corner-style",   "common-ui",           "titlebar",      "chrome-skeleton",
    "event-stream",     "live-reload",    "reload-only",         "reading-refresh", "smooth-scroll",
    "reading-position", "scrollbars",     "heading-fold",        "lazy-stub",     "newtab-host",   "loading",
    "later-body",       "windowed-body",
    "find-bar",         "wordcount",      "link-preview",        "link-address",  "outline",       "highlight-source",
    "engine-prompt",    "mermaid-loader", "katex-loader",        "highlight-loader", "zoom-fonts",
    "html-to-md",       "rich-copy",      "snippets",            "line-ends",     "edit-mode",
    "live-edit",        "edit-door",      "live-table",     "live-commands",       "live-toolbar",  "live-menu",
    "live-gap",         "live-diagram",
    "table-viewer",     "table-widths",   "image-viewer",        "diagram-export", "mindmap",
    "settings-panel",
    "color-scheme-centre", "css-vars-card", "export-settings", "ext-settings",
    "engine-settings",    "source-views",      "version-history", "key-hold", "ext-loader",
};

// The common UI script's parts under ui/preview/scripts/common-ui/, in the order they build on each
// other: each adds its pieces to window.__mdUi, which the first defines, and the support library's
// views (update notice, tools menu, feedback) come last.
constexpr std::string_view kCommonUiParts[] = {
    "basics",       "layers",          "route-failures", "toasts",        "menus",       "dialogs",
    "viewer",       "floating-bars",   "key-bindings",   "document-text", "decorations", "new-file",
    "about-box",    "print-export",    "external-editor", "context-menu", "reading-keys", "support",
};

std::string common_ui_text() {
  // The version and the edition stand inside single-quoted strings of the parts.
  std::string text;
  for (const std::string_view part : kCommonUiParts) {
    if (!text.empty()) text += "\r\n";
    text += find_embedded_asset(fmt::format("preview/scripts/common-ui/{}.js", part)).value_or("");
  }
  const std::string with_version = replaced_all(text, "{{VERSION}}", kAppVersion);
  return replaced_all(with_version, "{{EDITION}}", js_string_escape(tr_plain("edition.pro")));
}

}  // namespace

std::string_view page_script_name(PageScript script) { return kNames[static_cast<std::size_t>(script)]; }

std::string_view page_script(PageScript script) {
  // The one place that decides about scripts the program does not carry yet: a missing file reads as
  // the empty text, and every placement leaves an empty script out. Adding the file under
  // ui/preview/scripts/ is all it takes to place it.
  return find_embedded_asset(fmt::format("preview/scripts/{}.js", page_script_name(script))).value_or("");
}

std::string page_script_text(PageScript script) {
  switch (script) {
    case PageScript::common_ui:
      return common_ui_text();
    case PageScript::lazy_stub:  // names the version its on-demand loads ask for
      return replaced_all(page_script(script), "{{VERSION}}", kAppVersion);
    case PageScript::outline:  // fetches its link slots from the service's base address, a string literal there
      return replaced_all(page_script(script), "{{AD_LINK_BASE}}", js_string_escape(link_slot_base()));
    default:
      return std::string(page_script(script));
  }
}

std::string common_ui_script_block() { return page_script_block(page_script_text(PageScript::common_ui)); }

std::string page_script_block(std::string_view text) { return text.empty() ? std::string() : script_block(text); }

const std::string& cached_script_block(PageScript script) {
  static const auto blocks = [] {
    std::array<std::string, kNames.size()> all;
    // The common UI script's text follows the language: it is formatted for each use.
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto script = static_cast<PageScript>(i);
      if (script != PageScript::common_ui) all[i] = page_script_block(page_script_text(script));
    }
    return all;
  }();
  return blocks[static_cast<std::size_t>(script)];
}

void append_script_blocks(std::string& out, std::initializer_list<PageScript> scripts) {
  for (PageScript script : scripts) out += cached_script_block(script);
}

void append_value_script(std::string& out, std::initializer_list<std::string_view> parts) {
  out += "\r\n";
  out += script_open_tag();
  out += "\r\n";
  for (std::string_view part : parts) out += part;
  out += "\r\n</script>\r\n";
}

}  // namespace quelto
