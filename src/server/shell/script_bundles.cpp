/*
 * Joins page scripts into two bundles, each held in a function-local static that its first call
 * builds and later calls return by reference.
 */
#include "server/shell/script_bundles.h"

#include <initializer_list>

#include "pages/page_scripts.h"

namespace quelto {

namespace {

// Scripts the program does not carry yet are left out of the join.
std::string joined(std::initializer_list<PageScript> scripts) {
  std::string bundle;
  for (PageScript script : scripts) {
    const std::string_view text = page_script(script);
    if (text.empty()) continue;
    // The line break ends a trailing line comment and the semicolon ends an unfinished statement,
    // so one script cannot run into the next. Testing the bundle, not the position, avoids a
    // leading separator when the first scripts are empty.
    if (!bundle.empty()) bundle += "\r\n;\r\n";
    bundle += text;
  }
  return bundle;
}

}  // namespace

const std::string& edit_js_bundle() {
  static const std::string bundle =
      joined({PageScript::snippets, PageScript::line_ends, PageScript::edit_mode, PageScript::live_edit,
              PageScript::edit_door, PageScript::live_table, PageScript::live_commands, PageScript::live_toolbar,
              PageScript::live_menu, PageScript::live_gap, PageScript::live_diagram});
  return bundle;
}

const std::string& settings_js_bundle() {
  static const std::string bundle =
      joined({PageScript::settings_panel, PageScript::color_scheme_centre, PageScript::css_vars_card,
              PageScript::ext_settings, PageScript::engine_settings});
  return bundle;
}

}  // namespace quelto
