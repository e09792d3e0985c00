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
#include "pages/later_body.h"
#include "platform/desktop.h"
#include "registry/association_state.h"
#include "renderer/page_facts.h"
#include "server/decimal.h"
#include "server/index/document_page.h"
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

std::optional<fs::path> document_folder(const fs::path& md_file) {
  if (!md_file.has_parent_path()) return std::nullopt;
  return md_file.parent_path();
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

void serve(Runtime& runtime, std::shared_ptr<IndexRequest> request) {
  if (!request->tab->rendered) {
    runtime.spawn_blocking([request] {
      const auto head = servable_head(*request->tab, request->edit_preview);
      request->reply(head ? serve_document(*request, read_page_settings(), *head, true)
                          : serve_loading(*request, read_page_settings()));
    });
    return;
  }
  // A tab left stale by a large own save is rendered first, so the page is never served out of date.
  ensure_rendered(runtime, request->tab, [&runtime, request] {
    runtime.spawn_blocking([request] {
      // The page is built from the text as it is now: a change its tab missed before is in it. Left
      // marked, the page would refresh itself when first shown (a large one for many seconds). The
      // split editor's preview frame leaves it to the page around it.
      if (!request->edit_preview) request->tab->sse_missed = false;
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

struct LaterPart {
  std::shared_ptr<const std::string> html;
  LaterRecords records;
};

// The later part of `html`'s body from `part` on, as the page shows it, in records of units. Plain
// text: opened as an address of its own it shows as text, never as a page.
Response later_part_response(std::shared_ptr<const std::string> html, const std::optional<LaterBody>& part) {
  auto later = std::make_shared<LaterPart>();
  later->html = std::move(html);
  Response response = Response::text(200, "");
  response.headers.set("cache-control", "no-store");
  if (part) {
    later->records = later_records(*later->html, *part);
    response.body_pieces = BodyPieces{.owner = later, .pieces = later->records.pieces()};
  }
  return response;
}

Response document_changed_response() { return Response::text(409, "the document has changed"); }

// The later part of the body of the page that was served from the text of that generation; 409 once
// the tab holds another text (the page then starts afresh).
Response later_body_response(const TabState& tab, std::uint64_t generation) {
  const PageVersion version = tab.html.version();
  if (version.generation != generation) return document_changed_response();
  auto html = with_image_routes(version.text, page_facts(version.text), document_folder(tab.md_file->copy()));
  const auto part = later_body(*html, page_shape(*html));
  return later_part_response(std::move(html), part);
}

// The later part for a page served from the tab's head, taken from its whole render: only where the
// whole begins as the head does up to where the page left off and ends its body alike; else 409.
Response later_body_after_head(const TabState& tab, const PageVersion& head) {
  const auto folder = document_folder(tab.md_file->copy());
  const auto head_html = with_image_routes(head.text, page_facts(head.text), folder);
  const PageVersion version = tab.html.version();
  auto html = with_image_routes(version.text, page_facts(version.text), folder);
  const PageShape head_shape = page_shape(*head_html);
  const PageShape shape = page_shape(*html);
  const auto head_part = later_body(*head_html, head_shape);
  const auto part = later_body(*html, shape);
  const auto tail = [](const std::string& text, const PageShape& of) {
    return std::string_view(text).substr(of.body_close.value_or(text.size()));
  };
  if (!head_part || !part || part->begin != head_part->begin ||
      part->first_rest.has_value() != head_part->first_rest.has_value() ||
      std::string_view(*html).substr(0, part->begin) != std::string_view(*head_html).substr(0, part->begin) ||
      tail(*html, shape) != tail(*head_html, head_shape)) {
    return document_changed_response();
  }
  return later_part_response(std::move(html), part);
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
    if (const auto later = request.query.find("later"); later != request.query.end()) {
      const auto generation = parse_plain_decimal_u64(later->second);
      if (!generation) return reply(Response::text(400, "bad generation"));
      if (const auto head = tab->head(); head && head->generation == *generation) {
        // The page came from the head: its later part is the whole render's, once there is one.
        tab->when_rendered([&runtime, tab, head = *head, reply = std::move(reply)]() mutable {
          runtime.spawn_blocking([tab = std::move(tab), head = std::move(head), reply = std::move(reply)] {
            reply(later_body_after_head(*tab, head));
          });
        });
        return;
      }
      runtime.spawn_blocking([tab = std::move(tab), generation = *generation, reply = std::move(reply)] {
        reply(later_body_response(*tab, generation));
      });
      return;
    }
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
