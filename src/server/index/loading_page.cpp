/*
 * Formats the whole page as one string: a head script fixes the theme and sets the globals, then
 * come the styles, the chrome, the spinner and the loading script. Each text value is escaped for
 * where it lands: HTML text, a quoted script string or JSON inside a script.
 */
#include "server/index/loading_page.h"

#include <fmt/format.h>

#include "embedded_assets.h"
#include "i18n/i18n.h"
#include "pages/page_scripts.h"
#include "pages/script_text.h"
#include "pages/shared_assets.h"

namespace quelto {

NoncedPage loading_page(const LoadingPageValues& v) {
  // Doubled braces in the format text print as single ones, and the flags print as true or false,
  // valid script literals. An empty theme falls to localStorage, then to the system's colour
  // scheme.
  const std::string_view open = script_open_tag();
  return NoncedPage{fmt::format(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>{}</title>\n{}(function(){{var t='{}';"
      "if(t!=='dark'&&t!=='light'){{try{{t=localStorage.getItem('quelto-theme')}}catch(e){{}}}}"
      "if(t!=='dark'&&t!=='light'){{t=(window.matchMedia&&window.matchMedia('(prefers-color-scheme: dark)')"
      ".matches)?'dark':'light';}}document.documentElement.setAttribute('data-theme',t);}})();"
      "window.__mdTitle='{}';window.__mdIsMac=false;window.__mdIsLinux=false;window.__mdTabsMode={};"
      "window.__mdFolderMode={};window.__mdDesktopFrame={};window.__mdUiSettings={};try{{history.scrollRestoration='manual'}}catch(e){{}}"
      "</script>{}<style>\n{}\n</style>\n</head>\n<body>{}\n<div id=\"__md_loading\">"
      "<div class=\"__md_load_spin\"></div><div>{}</div></div>\n{}{}</script>\n</body>\n</html>",
      html_text_escape(v.title), open, js_string_escape(v.theme), js_string_escape(v.title), v.tabs_mode,
      v.folder_mode, v.desktop_frame, json_for_script(v.ui_settings_json), shared_asset_element(SharedAsset::main_style),
      find_embedded_asset("preview/style/loading.css").value_or(""), shared_asset_element(SharedAsset::chrome_skeleton),
      html_text_escape(tr_plain("history.loading")), open, page_script(PageScript::loading))};
}

}  // namespace quelto
