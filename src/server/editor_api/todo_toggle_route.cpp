// POST /_todo/toggle: a click on a task box of the reading view flips that box in the file.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "renderer/source_lines.h"
#include "server/bodies/edit_bodies.h"
#include "server/editor_api/document_path.h"
#include "server/editor_api/document_write.h"
#include "server/editor_api/edit_reply.h"
#include "server/editor_api/editor_handlers.h"
#include "server/editor_api/save_guard.h"
#include "server/editor_api/task_box_flip.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "text/read_text.h"
#include "util/file_read.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

// The last line of the page's block that begins at `line`: the click came from that block and
// flips one of its boxes or none. 0 when the block runs to the end of the text.
std::uint64_t block_last_line(std::string_view text, std::uint64_t line) {
  for (const std::uint64_t start : block_start_lines(text))
    if (start > std::max<std::uint64_t>(line, 1)) return start - 1;
  return 0;
}

}  // namespace

Handler todo_toggle_handler(std::shared_ptr<AppState> state) {
  return with_body<TodoToggleRequest>([state = std::move(state)](Request&& request, TodoToggleRequest body,
                                                                 Reply reply) {
    const fs::path document = tab_from_header(*state, request.headers)->md_file->copy();
    if (!writable_document_path(document)) {
      reply(bad_document_path());
      return;
    }
    const auto read = read_whole_file(document);
    if (!read) {
      reply(edit_failure(500, "读取文件失败: " + read.error().message()));
      return;
    }
    const auto flipped = flip_task_box(*read, {.line = body.line,
                                               .index = body.index,
                                               .count = body.count,
                                               .last_line = block_last_line(document_text(*read), body.line)});
    if (!flipped) {
      reply(edit_failure(404, "task line not found"));
      return;
    }
    saveguard_snapshot(document, read);
    const auto written = replace_if_unchanged(document, *read, flipped->bytes);
    if (!written) {
      reply(edit_failure(500, "保存失败: " + written.error()));
      return;
    }
    // The flip was worked out on what was read: a file changed since then is left to its new content.
    if (!*written) {
      reply(edit_failure(409, "文件在读取后已被修改，未写入"));
      return;
    }
    reply(json_answer(200, {{"line", flipped->line}, {"ok", true}}));
  });
}

}  // namespace quelto
