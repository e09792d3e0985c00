#include "server/index/index_route.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/window_title.h"
#include "custom_css/custom_css.h"
#include "extensions/ext_manifest.h"
#include "extensions/ext_state_file.h"
#include "extensions/page_ext_list.h"
#include "i18n/i18n.h"
#include "platform/desktop.h"
#include "registry/association_state.h"
#include "renderer/page_facts.h"
#include "server/index/document_page.h"
#include "server/index/later_routes.h"
#include "server/index/loading_page.h"
#include "server/index/page_settings.h"
#include "server/index/page_response.h"
#include "server/tab_lookup.h"
#include "services/service_urls.h"
#include "tab_render/tab_render.h"
#include "util/path_kind.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

// How long a page request waits for the tab's render before the loading page answers instead.
constexpr auto kFirstRenderWait = std::chrono::milliseconds(250);

struct IndexRequest {
  std::shared_ptr<AppState> state;
  std::shared_ptr<TabState> tab;
  bool edit_preview = false;
  std::string host;  // the page's script sources name it
  Reply reply;
};

std::string exe_path() {
  std::error_code error;
  const fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? "unknown" : path.string();
}

// The folder a placeholder tab offers for a new document.
std::string new_tab_folder(const AppState& state) {
  if (auto folder = last_document_dir(state)) return folder->string();
  const char* profile = std::getenv("USERPROFILE");
  if (profile != nullptr && is_folder(profile)) return profile;
  std::error_code error;
  const fs::path working = fs::current_path(error);
  return error ? std::string() : working.string();
}

Response serve_loading(const IndexRequest& request, const PageSettings& settings) {
  const fs::path md_file = request.tab->md_file->copy();
  return page_response(loading_page({.title = window_title(md_file, settings.title_format),
                                     .theme = settings.theme,
                                     .tabs_mode = request.state->tabs_enabled,
                                     .folder_mode = is_folder(md_file),
                                     .desktop_frame = platform::desktop_frames_windows(),
                                     .ui_settings_json = settings.ui_settings_json}),
                       request.host);
}

// The tab's page from `version`: its rendered text, or its head while the whole still renders (the
// head's page then carries every engine's loader, for the rest of the document may need any).
Response serve_document(const IndexRequest& request, PageSettings settings, const PageVersion& version, bool head) {
  const AppState& state = *request.state;
  const TabState& tab = *request.tab;
  const fs::path md_file = tab.md_file->copy();
  const PageFacts facts = page_facts(version.text);
  std::shared_ptr<const std::string> html = with_image_routes(version.text, facts, document_folder(md_file));

  TabPageValues values{
      .token = state.token,
      .tab_id = tab.id,
      .title = window_title(md_file, settings.title_format),
      .doc_path = md_file.string(),
      .folder_mode = is_folder(md_file),
      .maximized = state.maximized,
      .always_on_top = state.always_on_top,
      .tabs_mode = state.tabs_enabled,
      .desktop_frame = platform::desktop_frames_windows(),
      .auto_live_edit = tab.auto_live_edit,
      .ext_list_json = page_ext_list_json(scan_installed_exts(), load_ext_state(), current_lang_code()),
      .custom_css = read_custom_css().value_or(""),
      .is_default_handler = is_md_bound(),
      .exe_path = exe_path(),
      .update = std::move(settings.update),
      .changelog_url = changelog_url(),
      .new_tab_dir = md_file.empty() ? std::optional(new_tab_folder(state)) : std::nullopt,
      .md_font = std::move(settings.md_font),
      .md_code_font = std::move(settings.md_code_font),
      .generation = version.generation,
      .source = version.source,
      .from_head = head,
  };
  const PageOptions options{.live_reload = true,
                            .not_edit_preview = !request.edit_preview,
                            .ui_settings = settings.ui_settings_json,
                            .lazy = true,
                            .features = head ? ~std::uint32_t{0} : facts.features};
  return page_response(document_page(std::move(html), options, values), request.host);
}

// The head the page may be served from while the tab still renders; the split editor's preview
// frame waits for the whole.
std::optional<PageVersion> servable_head(const TabState& tab, bool edit_preview) {
  if (edit_preview || tab.rendered) return std::nullopt;
  return tab.head();
}

// A document page (or its head) is built from the text and the settings as they are now: a change
// its tab missed before is in it. Left marked, the page would refresh itself once its event stream
// opens (a large one for many seconds). The split editor's preview frame leaves it to the page
// around it.
void forget_missed(const IndexRequest& request) {
  if (request.edit_preview) return;
  request.tab->sse_missed = false;
  request.tab->settings_missed = false;
}

void serve(Runtime& runtime, std::shared_ptr<IndexRequest> request) {
  if (!request->tab->rendered) {
    runtime.spawn_blocking([request] {
      const auto head = servable_head(*request->tab, request->edit_preview);
      if (head) forget_missed(*request);
      request->reply(head ? serve_document(*request, read_page_settings(), *head, true)
                          : serve_loading(*request, read_page_settings()));
    });
    return;
  }
  // A tab left stale by a large own save is rendered first, so the page is never served out of date.
  ensure_rendered(runtime, request->tab, [&runtime, request] {
    runtime.spawn_blocking([request] {
      forget_missed(*request);
      request->reply(serve_document(*request, read_page_settings(), request->tab->html.version(), false));
    });
  });
}

// Serves the page as soon as the tab's render (or its head) is done, or the loading page when that
// takes longer than a moment; whichever comes first answers, without holding any lock.
void serve_when_rendered(Runtime& runtime, std::shared_ptr<IndexRequest> request) {
  if (request->tab->rendered || servable_head(*request->tab, request->edit_preview)) {
    serve(runtime, std::move(request));
    return;
  }
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // The tab keeps its waiter until it is rendered, which may be never: the waiter holds the request
  // weakly (the request holds the tab), and the timer holds it until it has answered.
  std::weak_ptr<IndexRequest> waiting = request;
  auto serve_once = [&runtime, waiting, answered] {
    if (auto request = waiting.lock(); request && !answered->exchange(true)) serve(runtime, std::move(request));
  };
  if (request->edit_preview) {
    request->tab->when_rendered(std::move(serve_once));
  } else {
    request->tab->when_servable(std::move(serve_once));
  }
  runtime.run_after(kFirstRenderWait, [&runtime, request = std::move(request), answered] {
    if (!answered->exchange(true)) serve(runtime, request);
  });
}

// Whether the tab has a page to serve yet: its render, or its head (never to the preview frame).
Response probe_response(const TabState& tab, bool edit_preview) {
  const bool ready = tab.rendered || servable_head(tab, edit_preview);
  Response response = Response::text(200, ready ? "1" : "0");
  response.headers.add("cache-control", "no-store");
  return response;
}

}  // namespace

Handler index_handler(std::shared_ptr<AppState> state, Runtime& runtime) {
  return [state = std::move(state), &runtime](Request&& request, Reply reply) {
    auto tab = tab_from_query(*state, request.query);
    const bool edit_preview = request.query.contains("edit-preview");
    if (request.query.contains("probe")) {
      reply(probe_response(*tab, edit_preview));
      return;
    }
    if (serve_later_query(runtime, tab, request.query, reply)) return;
    serve_when_rendered(runtime, std::make_shared<IndexRequest>(IndexRequest{
                                 .state = state,
                                 .tab = std::move(tab),
                                 .edit_preview = edit_preview,
                                 .host = std::string(request.headers.first("host").value_or("")),
                                 .reply = std::move(reply),
                             }));
  };
}

}  // namespace quelto
