/*
 * Lists a folder as JSON for the files view and creates empty files or folders in one. Both
 * handlers pass the requested folder through canonical_folder, so later steps work on a resolved,
 * existing directory. A listing falls back to a default folder when none is asked for, and carries
 * an entity tag that lets a polling page receive a bodiless 304. Creation checks the name, then
 * the target, and still treats an entry that appears in between as a conflict.
 */
#include "server/filetree/filetree_routes.h"

#include <expected>

#include "app_state/tab_queries.h"
#include "config/verbatim_path.h"
#include "crypto/sha256.h"
#include "links/wiki_targets.h"
#include "server/bodies/tab_document_bodies.h"
#include "server/files/json_answers.h"
#include "server/files/new_documents.h"
#include "server/filetree/entry_names.h"
#include "server/filetree/folder_listing.h"
#include "server/state_read.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/ascii.h"
#include "strings/utf8.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

// Gives nothing for a missing path and for one that is not a directory; links are resolved before
// the type check.
std::optional<fs::path> canonical_folder(const fs::path& folder) {
  std::error_code error;
  fs::path canonical = fs::canonical(folder, error);
  if (error || !fs::is_directory(canonical, error)) return std::nullopt;
  return simplify_verbatim_path(canonical);
}

// The folder a listing without `dir` shows: the tab's folder, else the last document's, else ours.
std::expected<fs::path, Response> default_folder(const AppState& state, const fs::path& document) {
  std::error_code error;
  if (!document.empty()) {
    // The tab's path may itself be a folder, which is then listed as it stands; for a file, its
    // parent is used.
    if (fs::is_directory(document, error)) return document;
    if (!document.has_parent_path()) return std::unexpected(error_reply(404, "no parent"));
    return document.parent_path();
  }
  if (auto last = last_document_dir(state)) return *last;
  // The error_code overload does not throw when the working directory is gone; "." then stands in.
  fs::path working = fs::current_path(error);
  return error ? fs::path(".") : working;
}

// The listing's entity tag: a digest of all that its answer holds (`parent` and each entry's `path`
// follow from the folder and the names; a name holds no NUL). A page that polls a folder sends it back
// and is answered 304 without the listing while nothing changed.
std::string listing_tag(const std::string& folder, const std::string& current, const std::vector<ListingEntry>& entries) {
  static constexpr std::string_view kEnd{"\0", 1};
  Sha256Stream digest;
  digest.feed(folder);
  // The NUL keeps neighbouring fields apart: without it, "/a" then "/b/c" would feed the same
  // bytes as "/a/b" then "/c".
  digest.feed(kEnd);
  digest.feed(current);
  digest.feed(kEnd);
  for (const ListingEntry& entry : entries) {
    digest.feed(entry.name);
    digest.feed(entry.is_dir ? "\0d" : "\0f");
    digest.feed(std::to_string(entry.mtime));
    digest.feed(kEnd);
  }
  // An entity tag must be enclosed in double quotes. The 32 hex digits kept are 128 bits of the
  // digest.
  return '"' + digest.finish_hex().substr(0, 32) + '"';
}

// Whether an If-None-Match field names the tag: one of its comma-separated tags, weak or strong, or "*".
bool names_tag(std::string_view field, std::string_view tag) {
  // For the field W/"a", "b" the loop compares "a" and then "b", both with their quotes. Splitting
  // at commas works because our own tag holds only hex digits between its quotes.
  while (!field.empty()) {
    const std::size_t comma = field.find(',');
    std::string_view one = ascii_trimmed(field.substr(0, comma));
    if (one.starts_with("W/")) one.remove_prefix(2);
    if (one == tag || one == "*") return true;
    // After the last tag the field becomes empty, which ends the loop.
    field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
  }
  return false;
}

Response folder_listing(const AppState& state, const Request& request) {
  const fs::path document = tab_from_header(state, request.headers)->md_file->copy();
  auto dir = request.query.find("dir");
  // An absent `dir` and an empty one both become an empty path, which selects the default folder.
  std::expected<fs::path, Response> wanted = fs::path(dir == request.query.end() ? "" : dir->second);
  if (wanted->empty()) wanted = default_folder(state, document);
  // default_folder can hand back a ready error answer, so this test has to come before the path is
  // used.
  if (!wanted) return std::move(wanted.error());
  auto folder = canonical_folder(*wanted);
  if (!folder) return error_reply(404, "not a directory");
  std::error_code error;
  // The document may be unsaved or deleted; its stored path is then reported instead of the
  // canonical one.
  const fs::path canonical_document = fs::canonical(document, error);
  const std::string dir_text = path_text(*folder);
  const std::string current = path_text(error ? document : simplify_verbatim_path(canonical_document));
  const std::vector<ListingEntry> listed = list_folder(*folder);
  const std::string tag = listing_tag(dir_text, current, listed);
  // The folder has been read by now, so a match saves building and sending the JSON, not the disk
  // access.
  if (const auto known = request.headers.first("if-none-match"); known && names_tag(*known, tag)) {
    Response unchanged = Response::empty(304);
    // The 304 repeats the tag, so the page can go on using it for its next poll.
    unchanged.headers.add("etag", tag);
    return unchanged;
  }
  nlohmann::json entries = nlohmann::json::array();
  for (const ListingEntry& entry : listed) {
    entries.push_back({{"name", entry.name}, {"path", path_text(entry.path)}, {"is_dir", entry.is_dir},
                       {"mtime", entry.mtime}});
  }
  // The root is its own parent, as "/" is; "parent" is then null, which marks the top of the
  // chain.
  const bool at_root = folder->parent_path() == *folder;
  Response answer = json_reply(200, {{"dir", dir_text},
                                     {"parent", at_root ? nlohmann::json() : nlohmann::json(path_text(folder->parent_path()))},
                                     {"current_path", current},
                                     {"entries", std::move(entries)}});
  answer.headers.add("etag", tag);
  return answer;
}

// The checks run from folder to name to existing target, giving 404, 400 and 409 in that order. A
// valid name holds no separator and does not begin with '.', so the target always lies directly in
// the folder.
Response create_entry(const FsCreateRequest& body) {
  auto folder = canonical_folder(body.dir);
  if (!folder) return error_reply(404, "not a directory");
  auto name = valid_entry_name(body.name);
  if (!name || (body.kind != "file" && body.kind != "dir")) return error_reply(400, "invalid name");
  // Changes the name before the target is built, so the existence check and the reported path both
  // use the final name.
  if (body.kind == "file" && !is_markdown_extension(ascii_lower(link_extension(*name)))) *name += ".md";
  const fs::path target = *folder / *name;
  auto exists = [&] { return json_reply(409, {{"error", "exists"}, {"path", path_text(target)}}); };
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is missing still counts as an
  // existing entry.
  if (fs::exists(fs::symlink_status(target, error))) return exists();
  if (body.kind == "file") {
    if (auto created = create_new_file(target); !created) {
      // An entry created since the check above makes O_EXCL fail, and that is answered as the same
      // 409.
      return created.error() == std::errc::file_exists ? exists() : error_reply(500, created.error().message());
    }
  } else if (!fs::create_directory(target, error)) {
    // create_directory returns false without an error when the folder is already there, so both
    // that case and file_exists mean a conflict.
    return !error || error == std::errc::file_exists ? exists() : error_reply(500, error.message());
  }
  return json_reply(200, {{"path", path_text(target)}});
}

}  // namespace

nlohmann::json drive_list(std::uint32_t mask) {
  // Made an explicit array so that a mask of 0 gives [] and not null.
  nlohmann::json entries = nlohmann::json::array();
  for (int bit = 0; bit < 26; ++bit) {
    // A mask of 5 has bits 0 and 2 set and lists "A:" and "C:".
    if ((mask & (1u << bit)) == 0) continue;
    const std::string letter(1, static_cast<char>('A' + bit));
    entries.push_back({{"name", letter + ":"}, {"path", letter + ":\\"}, {"is_dir", true}});
  }
  return {{"entries", std::move(entries)}};
}

void bind_filetree_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("GET", "/_files", on_blocking_pool(runtime, state_read(state, &folder_listing)));
  // Bound without the pool, since the answer is built from a constant mask and needs no disk
  // access.
  router.bind("GET", "/_drives", [](Request&&, Reply reply) { reply(json_reply(200, drive_list(0))); });
  router.bind("POST", "/_fscreate",
              on_blocking_pool(runtime, with_body<FsCreateRequest>([](Request&&, FsCreateRequest body, Reply reply) {
                reply(create_entry(body));
              })));
}

}  // namespace quelto
