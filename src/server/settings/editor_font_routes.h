#pragma once
// The settings kept at the top of config.json rather than with the page's UI settings: the external
// editor, the document fonts and the line-break mode (which renders every open tab again), and the
// current tab's rendered HTML that a page swaps in after such a change.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_editor_font_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

// Renders every tab of a copy of the tab list again, in list order, and sends each "re-render"; a tab
// whose document cannot be read or rendered (a blank tab, a deleted file) keeps its page, unnotified.
void rerender_all_tabs(const AppState& state);

}  // namespace quelto
