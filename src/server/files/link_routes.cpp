/*
 * Answers questions about the requesting tab's document and creates new documents beside it. The
 * handlers take the document path from the tab first and then resolve a link or a name against it.
 * Link lookups share resolve_href, which turns a missing or unresolvable href into a 404, while
 * both creating handlers go through resolve_new_md_path and ensure_md_file. The binding function
 * at the end sends the handlers that work on files to the blocking pool and binds the two that
 * answer from the tab's state directly.
 */
#include "server/files/link_routes.h"

#include <mutex>

#include "links/document_links.h"
#include "links/wiki_targets.h"
#include "server/bodies/tab_document_bodies.h"
#include "server/files/json_answers.h"
#include "server/files/new_documents.h"
#include "server/tab_lookup.h"
#include "server/state_read.h"
#include "server/typed_handler.h"
#include "strings/unicode_case.h"
#include "strings/utf8.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

// The tab is dereferenced unchecked, so this relies on tab_from_header always yielding one.
fs::path tab_document(const AppState& state, const Request& request) {
  return tab_from_header(state, request.headers)->md_file->copy();
}

// Both sides made canonical where they can be, then compared ignoring letter case.
bool same_document(const fs::path& resolved, const fs::path& document) {
  // If the document path cannot be canonicalized, its stored text is compared instead, so the
  // check never fails the request.
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(document, error);
  return unicode_lower((error ? document : canonical).native()) == unicode_lower(resolved.native());
}

using Resolver = std::optional<fs::path> (*)(const fs::path&, std::string_view);

// The result is the failure: nothing means success, and only then is `resolved` written. An absent
// href and an empty one get the same 404, with a text that differs from that of a link that leads
// nowhere.
std::optional<Response> resolve_href(const Request& request, const fs::path& document, Resolver resolve,
                                     fs::path& resolved) {
  auto href = request.query.find("href");
  if (href == request.query.end() || href->second.empty()) return error_reply(404, "missing href");
  auto found = resolve(document, href->second);
  if (!found) return error_reply(404, "not found");
  resolved = std::move(*found);
  return std::nullopt;
}

Response md_link(const AppState& state, const Request& request) {
  // Read once and kept, so that the link is resolved against the same path it is then compared
  // with, even if the tab moves to another document meanwhile.
  const fs::path document = tab_document(state, request);
  fs::path resolved;
  if (auto failure = resolve_href(request, document, resolve_md_link, resolved)) return std::move(*failure);
  return json_reply(200, {{"path", path_text(resolved)}, {"is_current", same_document(resolved, document)}});
}

Response file_link(const AppState& state, const Request& request) {
  fs::path resolved;
  if (auto failure = resolve_href(request, tab_document(state, request), resolve_file_link, resolved)) {
    return std::move(*failure);
  }
  return json_reply(200, {{"path", path_text(resolved)}});
}

Response current_path(const AppState& state, const Request& request) {
  return json_reply(200, {{"current_path", path_text(tab_document(state, request))}});
}

Response nav_state(const AppState& state, const Request& request) {
  auto tab = tab_from_header(state, request.headers);
  // Held until the JSON is built, so both counts come from the same moment of the history.
  std::lock_guard lock(tab->nav_history_mutex);
  return json_reply(200, {{"back", tab->nav_history.back.size()}, {"fwd", tab->nav_history.forward.size()}});
}

// Creates a document that must be new: an existing one is a 409 that carries its path, so the page
// can still offer it. An unusable name is a 400 and a failed creation a 500.
Response new_document(const AppState& state, const Request& request, const NewMdRequest& body) {
  auto target = resolve_new_md_path(tab_document(state, request), body.name);
  if (!target) return error_reply(400, "invalid name");
  auto exists = [&] { return json_reply(409, {{"error", "exists"}, {"path", path_text(*target)}}); };
  std::error_code error;
  if (fs::is_regular_file(*target, error)) return exists();
  auto created = ensure_md_file(*target);
  if (!created) return error_reply(500, created.error().message());
  // The file can appear between the check above and the creation; ensure_md_file reports that as
  // existed, and the answer is the same 409.
  if (*created == Creation::existed) return exists();
  return json_reply(200, {{"path", path_text(*target)}});
}

// Unlike new_document, an existing target is a success here: the answer is 200 either way, and
// "created" tells whether the file was made by this request.
Response wiki_link(const AppState& state, const Request& request, const WikilinkCreateRequest& body) {
  auto target = resolve_new_md_path(tab_document(state, request), body.target);
  if (!target) return error_reply(400, "invalid target");
  auto created = ensure_md_file(*target);
  if (!created) return error_reply(500, created.error().message());
  return json_reply(200, {{"path", path_text(*target)}, {"created", *created == Creation::created}});
}

}  // namespace

// The POST lambdas hold their own shared_ptr to the state, so it outlives any request still
// waiting in the pool.
void bind_link_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("GET", "/_mdlink", on_blocking_pool(runtime, state_read(state, &md_link)));
  router.bind("GET", "/_filelink", on_blocking_pool(runtime, state_read(state, &file_link)));
  router.bind("GET", "/_mdlink/current", state_read(state, &current_path));
  router.bind("GET", "/_nav/state", state_read(state, &nav_state));
  router.bind("POST", "/_newmd",
              on_blocking_pool(runtime, with_body<NewMdRequest>([state](Request&& request, NewMdRequest body,
                                                                        Reply reply) {
                reply(new_document(*state, request, body));
              })));
  router.bind("POST", "/_wikilink",
              on_blocking_pool(runtime, with_body<WikilinkCreateRequest>(
                                            [state](Request&& request, WikilinkCreateRequest body, Reply reply) {
                                              reply(wiki_link(*state, request, body));
                                            })));
}

}  // namespace quelto
