#include "watcher/dispatcher.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "app_state/page_events.h"
#include "app_state/tab_queries.h"
#include "strings/utf8.h"
#include "tab_render/tab_render.h"
#include "version_store/recording_hooks.h"
#include "version_store/recording_queue.h"
#include "watcher/watch_log.h"

namespace quelto {
namespace {

std::string shown(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::vector<WatchMessage> collect_burst(WatchQueue& queue, WatchMessage first) {
  write_watch_line("[监视] 收到文件变化: " + debug_form(first));
  std::this_thread::sleep_for(kDebounceWindow);
  std::vector<WatchMessage> batch{std::move(first)};
  while (auto more = queue.try_receive()) {
    write_watch_line("[监视] 合并额外文件变化事件");
    if (std::ranges::find(batch, *more) == batch.end()) batch.push_back(std::move(*more));
  }
  return batch;
}

void document_changed(AppState& state, const std::filesystem::path& path) {
  write_watch_line("[监视] 触发 Markdown 更新: " + shown(path));
  const auto tab = tab_by_path(state, path);
  if (!tab) {
    write_watch_line("[监视] 变化文件不属于任何 tab，跳过: " + shown(path));
    return;
  }
  // The flag is only read here; on_document_changed takes it: the program's own save is not an outside change.
  std::string tag = tab->own_save_pending.load() ? "quelto-edit" : "external";
  // On the recording worker, after the program's own save posted its versions there: a save that
  // keeps an unrecorded outside change as "quelto-pre-save" records before this finds the new text.
  post_recording([path, tag = std::move(tag)] { record_external_job(path, tag); });
  on_document_changed(*tab);
}

// A tab whose document is a folder counts by that folder's parent, like any file.
void image_changed(AppState& state, const std::filesystem::path& path) {
  write_watch_line("[监视] 触发图片刷新: " + shown(path));
  for (const auto& tab : state.tabs.copy()) {
    const auto document = tab->md_file->copy();
    if (document.has_parent_path() && document.parent_path() == path.parent_path()) broadcast_event(*tab, "reload");
  }
}

}  // namespace

void run_watch_dispatcher(AppState& state, WatchQueue& queue) {
  write_watch_line("[监视] 文件监视器已启动");
  while (auto first = queue.receive()) {
    for (const auto& message : collect_burst(queue, std::move(*first))) {
      switch (message.kind) {
        case WatchMessage::Kind::markdown: document_changed(state, message.path); break;
        case WatchMessage::Kind::image: image_changed(state, message.path); break;
        case WatchMessage::Kind::custom_css:
          write_watch_line("[监视] 触发自定义 CSS 换装");
          broadcast_to_all_tabs(state, "custom-css");
          break;
      }
    }
  }
  write_watch_line("[监视] 文件监视器已停止");
}

}  // namespace quelto
