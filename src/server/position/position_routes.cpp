#include "server/position/position_routes.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "library/library_data.h"
#include "library/library_positions.h"
#include "library/library_store.h"
#include "library/local_day.h"
#include "server/bodies/settings_bodies.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

// Reports while scrolling change memory only; the disk is written at most every this often.
constexpr auto kFlushInterval = std::chrono::seconds(2);

std::string tab_document_text(const AppState& state, const Request& request) {
  return path_text(tab_from_header(state, request.headers)->md_file->copy());
}

Handler position_get_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto document = tab_document_text(*state, request);
    nlohmann::json answer;  // null: nothing saved for the document
    {
      LockedLibrary library;
      merge_library_from_disk(library);
      const auto& positions = library.data().positions;
      if (auto key = position_key_for(positions, document)) {
        const Position& position = positions.at(*key);
        answer = {{"ratio", position.ratio}, {"y", position.y}};
      }
    }
    reply(json_answer(200, answer));
  };
}

Handler position_set_handler(std::shared_ptr<AppState> state) {
  return with_body<PositionSetRequest>([state = std::move(state)](Request&& request, PositionSetRequest body,
                                                                  Reply reply) {
    const auto document =
        body.path && !body.path->empty() ? std::move(*body.path) : tab_document_text(*state, request);
    std::expected<void, std::string> saved;
    {
      LockedLibrary library;
      LibraryState& library_state = library.state();
      const auto key = store_position(library_state.data.positions, document,
                                      {.y = body.y, .ratio = body.ratio, .updated_at = now_unix_secs()});
      library_state.positions_dirty = true;
      library_state.changed_positions.insert(key);
      if (body.flush || std::chrono::steady_clock::now() - library_state.last_save >= kFlushInterval) {
        saved = flush_positions(library);
      }
    }
    // The position stays in memory, marked for the next flush, but the page is not told it was kept.
    if (!saved) {
      reply(json_answer(500, {{"error", saved.error()}, {"ok", false}}));
      return;
    }
    reply(Response::json(200, R"({"ok":true})"));
  });
}

}  // namespace

void bind_position_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  // The library lock may wait for another instance's lock file: off the event loop.
  router.bind("GET", "/_position", on_blocking_pool(runtime, position_get_handler(state)));
  router.bind("POST", "/_position", on_blocking_pool(runtime, position_set_handler(state)));
}

}  // namespace quelto
