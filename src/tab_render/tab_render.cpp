#include "tab_render/tab_render.h"

#include <fmt/format.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "app_state/page_events.h"
#include "i18n/i18n.h"
#include "live_session/live_state.h"
#include "renderer/page_facts.h"
#include "renderer/render_pipeline.h"
#include "tab_render/error_page.h"
#include "tab_render/html_output.h"
#include "tab_render/render_log.h"
#include "util/path_kind.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

std::string without_carriage_returns(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    result += text[at];
  }
  return result;
}

// Whether the file now holds what the live session of this document last showed; the session ends
// either way once its own document was rendered.
bool matches_live_session(TabState& tab, const fs::path& document, std::string_view text) {
  return tab.live.write([&](std::shared_ptr<LiveState>& live) {
    if (!live || live->path != document) return false;
    const bool same = without_carriage_returns(live->content) == without_carriage_returns(text);
    live.reset();
    return same;
  });
}

void write_output_file(TabState& tab) {
  const auto target = tab.html_output.copy();
  if (!target) return;
  // A failed write leaves the tab's page as it is; the line tells where the page went either way.
  (void)write_html_output(*target, *tab.html.get());
  write_render_line(stderr, "] 已输出 HTML: " + target->string());
}

// `logged` is the log's text; the page shows `shown`, in the interface language where it says more
// than the engine's own words.
bool show_error(TabState& tab, const std::string& logged, const std::string& shown, bool live_matched) {
  fmt::print(stderr, "渲染失败: {}\n", logged);
  tab.html.set(render_error_page(shown));
  return live_matched;
}

std::uintmax_t size_or_zero(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Where a render gets the document's text and its render from: read and rendered now, or taken
// from a render started earlier.
using RenderSource = std::function<DocumentRender(const fs::path&)>;

DocumentRender read_now(const fs::path& document) { return read_and_render(document); }

bool render_into(TabState& tab, const fs::path& document, const RenderSource& source) {
  if (is_folder(document)) {
    tab.html.set(std::string());
    return false;
  }
  DocumentRender rendered = source(document);
  // The reader's reason (missing, too large, not a regular file) follows the path on its own line.
  if (!rendered.text) {
    const std::string reason = "\n" + rendered.html.error();
    return show_error(tab, "无法读取文件: " + document.string() + reason,
                      tr("render.readFailed", {{"path", document.string()}}) + reason, false);
  }
  const bool live_matched = matches_live_session(tab, document, *rendered.text);
  if (!rendered.html) return show_error(tab, rendered.html.error(), rendered.html.error(), live_matched);
  tab.html.set(std::move(*rendered.html), rendered.stamp);
  // Looked up now, while no page waits: the page's request finds them ready.
  (void)page_facts(tab.html.get());
  write_output_file(tab);
  return live_matched;
}

void send_unless_live(TabState& tab, const fs::path& document, const std::string& notice, const RenderSource& source) {
  if (!render_into(tab, document, source)) broadcast_event(tab, notice);
}

enum class RenderTurn { first, again };

void document_changed(TabState& tab, const std::optional<std::string>& notice, const RenderSource& source,
                      RenderTurn turn = RenderTurn::again) {
  const fs::path document = tab.md_file->copy();
  write_render_line(stdout, "] 渲染: " + document.string());
  if (tab.own_save_pending.exchange(false)) {
    const std::string text = notice.value_or("preview-update");
    if (size_or_zero(document) > kLargeOwnSaveBytes) {
      write_render_line(stderr, "] 超大文档编辑保存：跳过渲染（html_dirty）");
      tab.html_dirty = true;
      broadcast_event(tab, text);
    } else {
      send_unless_live(tab, document, text, source);
    }
  } else if (turn == RenderTurn::first) {
    // A page served meanwhile from the document's head shows this document already, and takes its
    // rest from this render: it is sent nothing.
    if (!render_into(tab, document, source) && !tab.head()) broadcast_event(tab, notice.value_or("reload"));
  } else {
    send_unless_live(tab, document, notice.value_or("reload"), source);
  }
  tab.mark_rendered();
}

// Whether there was a head to offer.
bool offer_head(TabState& tab, std::optional<std::string> head) {
  if (!head) return false;
  tab.offer_head(tab.html.version_apart(std::move(*head)));
  return true;
}

struct InitialRender {
  std::shared_ptr<TabState> tab;
  std::optional<RenderAhead> ahead;
};

void* initial_render_thread(void* argument) {
  std::unique_ptr<InitialRender> job(static_cast<InitialRender*>(argument));
  TabState& tab = *job->tab;
  std::lock_guard lock(tab.render_lock);
  if (tab.rendered) return nullptr;
  if (!job->ahead) {
    document_changed(
        tab, std::nullopt,
        [&tab](const fs::path& document) {
          return read_and_render(document, [&tab](std::string_view text) { return offer_head(tab, large_document_head(text)); });
        },
        RenderTurn::first);
    return nullptr;
  }
  offer_head(tab, job->ahead->take_head(tab.md_file->copy()));
  document_changed(
      tab, std::nullopt, [&ahead = *job->ahead](const fs::path& document) { return ahead.take(document); },
      RenderTurn::first);
  return nullptr;
}

}  // namespace

bool render_for_watcher(TabState& tab, const fs::path& document) {
  return render_into(tab, document, read_now);
}

void on_document_changed(TabState& tab, const std::optional<std::string>& notice) {
  document_changed(tab, notice, read_now);
}

void fallback_render(TabState& tab) {
  std::lock_guard lock(tab.render_lock);
  if (!tab.html_dirty) return;
  const fs::path document = tab.md_file->copy();
  write_render_line(stdout, "] 兜底渲染: " + document.string());
  (void)render_for_watcher(tab, document);
  tab.html_dirty = false;
  tab.mark_rendered();
}

void spawn_initial_render(std::shared_ptr<TabState> tab, std::optional<RenderAhead> ahead) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* argument = new InitialRender{.tab = std::move(tab), .ahead = std::move(ahead)};
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, initial_render_thread, argument);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    delete argument;
    fmt::print(stderr, "quelto: cannot start a render thread: {}\n", std::system_category().message(failed));
    std::abort();
  }
}

void ensure_rendered(Runtime& runtime, std::shared_ptr<TabState> tab, std::function<void()> done) {
  if (!tab->html_dirty) {
    done();
    return;
  }
  runtime.spawn_blocking([tab = std::move(tab), done = std::move(done)] {
    try {
      fallback_render(*tab);
    } catch (...) {
      // The page is served as it stands; the failure of a fallback render is not the request's.
    }
    done();
  });
}

}  // namespace quelto
