#pragma once
// A tab's document turned into the page its web view shows, and the page told when that changed.
// The conversion runs inline on the calling thread; the fallback render of a page request is moved
// to the blocking pool, and a new tab's first render runs on a thread of its own, taking over the
// start's render begun even earlier (render_ahead.h).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "tab_render/render_ahead.h"

namespace quelto {

// An own save larger than this is not rendered at once: the page is marked stale instead.
inline constexpr std::uintmax_t kLargeOwnSaveBytes = 2 * 1024 * 1024;

// Renders the tab again and sends its page the notice ("reload" for an outside change,
// "preview-update" for the application's own save, or the given text instead of either).
void on_document_changed(TabState& tab, const std::optional<std::string>& notice = std::nullopt);

// Renders the document into the tab: the page, an empty page for a folder, or the red error page.
// True when the file holds exactly what the tab's live-editing session already shows (the caller
// then sends no notice).
bool render_for_watcher(TabState& tab, const std::filesystem::path& document);

// The render of a stale tab (a skipped large own save), serialised with the start-up render.
void fallback_render(TabState& tab);

// Renders a new tab on a short-lived thread of its own unless something rendered it first; with
// `ahead`, the render of its document already under way is taken over. A page asked for meanwhile
// is served when the render is done (TabState::when_rendered); without `ahead`, a large document's
// page is served from the render of its beginning before that (TabState::offer_head).
void spawn_initial_render(std::shared_ptr<TabState> tab, std::optional<RenderAhead> ahead = std::nullopt);

// Calls `done` once the tab's page is up to date: at once when it is not stale, else after a
// fallback render on the blocking pool.
void ensure_rendered(Runtime& runtime, std::shared_ptr<TabState> tab, std::function<void()> done);

}  // namespace quelto
