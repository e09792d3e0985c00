// GET /_edit/content: what the editing page starts from and refreshes against.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "debug_log/debug_log.h"
#include "live_session/live_state.h"
#include "server/decimal.h"
#include "server/editor_api/editor_handlers.h"
#include "server/settings/settings_reply.h"
#include "server/stamp_fields.h"
#include "server/tab_lookup.h"
#include "strings/utf8.h"
#include "text/read_text.h"
#include "util/file_stamp.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPreviewCharacters = 200;
constexpr std::string_view kTag = "[DEBUG][editor_content_handler] ";

std::optional<std::uint64_t> query_number(const QueryMap& query, const std::string& name) {
  const auto found = query.find(name);
  return found == query.end() ? std::nullopt : parse_decimal_u64(found->second);
}

// The page holds the disk version when both values it sent match the file's.
bool page_holds_disk_version(const QueryMap& query, const fs::path& document) {
  const auto mtime = query_number(query, "expect_mtime");
  const auto size = query_number(query, "expect_size");
  if (!mtime || !size) return false;
  const auto stamp = file_stamp(document);
  return stamp && *stamp == FileStamp{.mtime_ms = *mtime, .size = *size};
}

// The tab's live session when it edits the tab's own document.
std::shared_ptr<LiveState> live_session_of(const TabState& tab, const fs::path& document) {
  return tab.live.read([&](const std::shared_ptr<LiveState>& live) {
    return live && live->path == document ? live : nullptr;
  });
}

}  // namespace

Handler editor_content_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto tab = tab_from_header(*state, request.headers);
    const fs::path document = tab->md_file->copy();
    if (const auto live = live_session_of(*tab, document)) {
      reply(json_answer(200, {{"content", live->content}, {"live", true}, {"path", path_text(live->path)}}));
      return;
    }
    if (page_holds_disk_version(request.query, document)) {
      reply(Response::json(200, R"({"same":true})"));
      return;
    }
    const std::string shown = path_text(document);
    debug_log(fmt::format("{}request /_edit/content for path={}", kTag, shown));
    // Taken before the read: a change between the two makes the stamp older than the text, so the
    // page's next check reads the text again rather than missing the change.
    const auto stamp = file_stamp(document);
    auto text = read_text_fallback(document);
    if (!text) {
      debug_log(fmt::format("{}read error: {}", kTag, text.error()));
      reply(json_answer(500, {{"error", "读取文件失败: " + text.error()}}));
      return;
    }
    debug_log(fmt::format("{}read success, content_len={}, path={}", kTag, text->size(), shown));
    debug_log(fmt::format("{}content preview={}", kTag,
                          nlohmann::json(std::string(first_characters(*text, kPreviewCharacters))).dump()));
    nlohmann::json answer{{"content", std::move(*text)}, {"path", shown}};
    // What the page sends back as expect_mtime and expect_size to learn cheaply that the file is
    // still the one it read, before a save replaces it.
    add_stamp_fields(answer, stamp);
    reply(json_answer(200, answer));
  };
}

}  // namespace quelto
