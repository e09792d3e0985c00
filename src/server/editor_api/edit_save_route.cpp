// POST /_edit/save: the editor's text written over the tab's document, a guard copy and the old bytes
// taken first, the versions recorded afterwards without making the page wait.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "debug_log/debug_log.h"
#include "server/bodies/edit_bodies.h"
#include "server/editor_api/document_path.h"
#include "server/editor_api/edit_reply.h"
#include "server/editor_api/editor_handlers.h"
#include "server/editor_api/save_guard.h"
#include "server/settings/settings_reply.h"
#include "server/stamp_fields.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/utf8.h"
#include "text/file_form.h"
#include "util/atomic_write.h"
#include "util/file_read.h"
#include "util/file_stamp.h"
#include "version_store/recording_queue.h"
#include "version_store/save_recording.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

TempFileCounter save_temp_files;

Response saved_answer(const fs::path& document) {
  nlohmann::json answer{{"ok", true}};
  add_stamp_fields(answer, file_stamp(document));
  return json_answer(200, answer);
}

}  // namespace

Handler editor_save_handler(std::shared_ptr<AppState> state) {
  return with_body<EditorSaveRequest>([state = std::move(state)](Request&& request, EditorSaveRequest body,
                                                                 Reply reply) {
    const auto tab = tab_from_header(*state, request.headers);
    const fs::path document = tab->md_file->copy();
    if (!writable_document_path(document)) {
      reply(bad_document_path());
      return;
    }
    // A save from a page that still edits the document the tab showed before is not for this file.
    if (body.path && fs::path(*body.path) != document) {
      debug_log(fmt::format("[DEBUG][editor_save_handler] 需求345 归属不符拒绝写盘: req={} current={}",
                            utf8_lossy(*body.path), path_text(document)));
      reply(json_answer(409, {{"error", "文档已切换，本次保存已取消"}, {"ok", false}, {"switched", true}}));
      return;
    }
    auto before = read_whole_file(document);
    saveguard_snapshot(document, before);
    // In the form the file has (its encoding and byte-order mark): the write changes the bytes of what
    // the writer changed and no others.
    auto bytes = before ? in_file_form(*before, std::move(body.content)) : std::move(body.content);
    if (!bytes) {
      reply(edit_failure(500, "保存失败: " + bytes.error()));
      return;
    }
    // The watcher tells this write from an outside change by the flag, so it is up before the write.
    tab->own_save_pending = true;
    if (auto written = replace_document(document, *bytes, save_temp_files); !written) {
      // Nothing changed on disk: the next change the watcher sees is not ours.
      tab->own_save_pending = false;
      reply(edit_failure(500, "保存失败: " + written.error()));
      return;
    }
    SavedDocument saved{.document = document,
                        .content = std::move(*bytes),
                        .before = before ? std::optional(std::move(*before)) : std::nullopt,
                        .force = body.manual.value_or(false) || body.final.value_or(false)};
    // Not awaited: the page has its answer first. The recording worker keeps saves in their order
    // and finishes them before the process ends.
    post_recording([saved = std::move(saved)] { record_save_versions(saved); });
    reply(saved_answer(document));
  });
}

}  // namespace quelto
