/*
 * Lists and edits the reading history and the favourites kept in the library. The list request
 * copies what it needs out of a scoped LockedLibrary and builds its rows afterwards. The removals
 * made here share one path: merge what is on disk, change the state, save if something changed,
 * then broadcast and reply. A failed save replies with the error and skips the broadcast.
 * Favourite requests go through change_favorite, which picks the entry from the body or from the
 * calling tab's document.
 */
#include "server/library/library_routes.h"

#include <nlohmann/json.hpp>

#include "library/library_edits.h"
#include "library/library_store.h"
#include "server/bodies/tab_document_bodies.h"
#include "app_state/page_events.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

// The calling tab's document, read once; empty for a blank tab.
std::filesystem::path calling_document(const AppState& state, const Request& request) {
  return tab_from_header(state, request.headers)->md_file->copy();
}

// Uses the overload with an error code, so a path that cannot be checked, say for lack of
// permission, counts as absent instead of throwing.
bool path_exists(std::string_view path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::path(path), ignored);
}

// Serves both the history and the session list. Existence is checked anew for every row, so an
// entry whose file is gone stays listed with "exists" false.
nlohmann::json history_rows(const std::vector<HistoryEntry>& entries) {
  auto rows = nlohmann::json::array();
  for (const auto& entry : entries) {
    rows.push_back({{"exists", path_exists(entry.path)}, {"last_open", entry.last_open}, {"path", entry.path}});
  }
  return rows;
}

nlohmann::json favorite_rows(const std::vector<FavoriteEntry>& entries) {
  auto rows = nlohmann::json::array();
  for (const auto& entry : entries) {
    rows.push_back({{"added_at", entry.added_at},
                    {"exists", path_exists(entry.path)},
                    {"kind", entry.kind},
                    {"path", entry.path}});
  }
  return rows;
}

Response answer(const nlohmann::json& body) { return Response::json(200, body.dump()); }

Response save_failed(const std::string& error) {
  return Response::json(500, nlohmann::json{{"error", error}, {"ok", false}}.dump());
}

// Saves what the caller changed, or reports why it could not.
template <class Value>
std::expected<Value, std::string> saved(LockedLibrary& library, bool changed, Value value) {
  // A removal that matched nothing returns here and leaves the file unwritten.
  if (!changed) return value;
  if (auto written = save_library(library); !written) return std::unexpected(written.error());
  return value;
}

Handler library_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto document = calling_document(*state, request);
    LibraryState listed;
    {
      // The session and the data are copied out inside this block, so the existence check of every
      // row and the check_favorite calls run after the LockedLibrary is gone.
      LockedLibrary library;
      merge_library_from_disk(library);
      listed.session = library.state().session;
      listed.data = library.data();
    }
    // A blank tab has an empty path and so no parent; it reports false without a lookup. A tab on
    // /notes/a.md asks about /notes.
    const bool is_dir_favorite = document.has_parent_path() && check_favorite(document.parent_path(), "dir");
    const bool is_favorite = check_favorite(document, "file");
    reply(answer({{"current_path", path_text(document)},
                  {"favorites", favorite_rows(listed.data.favorites)},
                  {"history", history_rows(listed.data.history)},
                  {"is_dir_favorite", is_dir_favorite},
                  {"is_favorite", is_favorite},
                  {"session", history_rows(listed.session)}}));
  };
}

// The defaults, both false, are the answer for a folder toggle without a folder and for a removal
// by path alone. is_current becomes true only when the request itself names a file that matches
// the calling tab's document.
struct FavoriteOutcome {
  bool is_favorite = false;
  bool is_current = false;
};

// The outcome of a toggle that does not concern the calling tab's own entry.
std::expected<FavoriteOutcome, std::string> toggled(const std::filesystem::path& path, std::string_view kind,
                                                    bool is_current = false) {
  const auto on = toggle_favorite(path, kind);
  if (!on) return std::unexpected(on.error());
  return FavoriteOutcome{*on, is_current};
}

// The body selects one of three actions. Without a path it toggles the tab's document, or its
// folder when the kind is "dir". With a path but no kind it removes the favourites of that path.
// With both it toggles exactly that entry.
std::expected<FavoriteOutcome, std::string> change_favorite(const std::filesystem::path& document,
                                                            const std::optional<FavoriteToggleRequest>& body) {
  if (!body || !body->path) {
    // An absent kind compares unequal to "dir", so it falls through to the file toggle below.
    if (body && body->kind == "dir") {
      if (!document.has_parent_path()) return FavoriteOutcome{};
      return toggled(document.parent_path(), "dir");
    }
    return toggled(document, "file");
  }
  // Without a kind there is no single entry to toggle, so this branch can only remove, and its
  // answer is not a favourite whether or not something matched.
  if (!body->kind) {
    LockedLibrary library;
    merge_library_from_disk(library);
    return saved(library, remove_favorites_of(library.state(), *body->path), FavoriteOutcome{});
  }
  // Both sides go through path_key, so keys are compared rather than raw spellings. A folder is
  // not the current entry even when the document lies in it.
  const bool is_current = *body->kind == "file" && path_key(*body->path) == path_key(path_text(document));
  return toggled(std::filesystem::path(*body->path), *body->kind, is_current);
}

Handler favorite_toggle_handler(std::shared_ptr<AppState> state) {
  return with_optional_body<FavoriteToggleRequest>(
      [state = std::move(state)](Request&& request, std::optional<FavoriteToggleRequest> body, Reply reply) {
        const auto outcome = change_favorite(calling_document(*state, request), body);
        // Leaving here keeps the other tabs from reloading a change that was not saved.
        if (!outcome) return reply(save_failed(outcome.error()));
        broadcast_to_all_tabs(*state, "library-changed");
        reply(answer({{"is_current", outcome->is_current}, {"is_favorite", outcome->is_favorite}, {"ok", true}}));
      });
}

Handler history_remove_handler(std::shared_ptr<AppState> state) {
  return with_body<HistoryRemoveRequest>(
      [state = std::move(state)](Request&&, HistoryRemoveRequest body, Reply reply) {
        // Declared outside the block so the result outlives the LockedLibrary, which is released
        // before the broadcast and the reply.
        std::expected<bool, std::string> removed;
        {
          LockedLibrary library;
          merge_library_from_disk(library);
          const bool any = remove_history_of(library.state(), body.path, body.day);
          removed = saved(library, any, any);
        }
        if (!removed) return reply(save_failed(removed.error()));
        broadcast_to_all_tabs(*state, "library-changed");
        reply(answer({{"ok", true}, {"removed", *removed}}));
      });
}

Handler history_clear_handler(std::shared_ptr<AppState> state) {
  return with_body<HistoryClearDayRequest>(
      [state = std::move(state)](Request&&, HistoryClearDayRequest body, Reply reply) {
        // Starting from zero makes an unusable day a successful answer with "removed" 0 instead of
        // an error.
        std::expected<std::size_t, std::string> removed = 0;
        // A day that is not a date, or whose midnight a clock change skips or repeats, removes nothing.
        if (const auto day = local_day_bounds(body.day)) {
          LockedLibrary library;
          merge_library_from_disk(library);
          const auto count = clear_history_between(library.state(), *day);
          removed = saved(library, count > 0, count);
        }
        if (!removed) return reply(save_failed(removed.error()));
        broadcast_to_all_tabs(*state, "library-changed");
        reply(answer({{"ok", true}, {"removed", *removed}}));
      });
}

}  // namespace

// Every handler keeps its own copy of the shared pointer, so the state lives at least as long as
// the routes do.
void bind_library_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("GET", "/_library", on_blocking_pool(runtime, library_handler(state)));
  router.bind("POST", "/_favorite", on_blocking_pool(runtime, favorite_toggle_handler(state)));
  router.bind("POST", "/_history/remove", on_blocking_pool(runtime, history_remove_handler(state)));
  router.bind("POST", "/_history/clear", on_blocking_pool(runtime, history_clear_handler(state)));
}

}  // namespace quelto
