#include "server/history/version_routes.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <nlohmann/json.hpp>

#include "json/writer.h"
#include "server/bodies/edit_bodies.h"
#include "server/decimal.h"
#include "server/history/version_jobs.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "text/read_text.h"

namespace quelto {
namespace {

const Response kOk = Response::json(200, R"({"ok":true})");

std::filesystem::path tab_document(const AppState& state, const Request& request) {
  return tab_from_header(state, request.headers)->md_file->copy();
}

nlohmann::json row_json(const VersionRow& row) {
  const auto nullable = [](const auto& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
  return {{"added", nullable(row.added)}, {"epoch", row.epoch},     {"hidden", row.hidden},
          {"id", row.id},                 {"note", nullable(row.note)}, {"removed", nullable(row.removed)},
          {"src", row.src}};
}

// The longest page the list answers: a history of any size opens as fast as one of this length.
constexpr std::uint64_t kMaxPage = 1000;

// GET /_versions/list?limit=N[&before=ID] asks for a page: at most N versions (up to kMaxPage), those
// after version ID in list order. Without a limit of 1 or more the whole list is answered.
std::optional<VersionPage> requested_page(const QueryMap& query) {
  const auto number = [&](const char* name) -> std::optional<std::uint64_t> {
    const auto found = query.find(name);
    return found == query.end() ? std::nullopt : parse_decimal_u64(found->second);
  };
  const auto limit = number("limit");
  if (!limit || *limit == 0) return std::nullopt;
  VersionPage page{.limit = static_cast<std::int64_t>(std::min(*limit, kMaxPage))};
  if (const auto before = number("before"); before && std::in_range<std::int64_t>(*before)) {
    page.before = static_cast<std::int64_t>(*before);
  }
  return page;
}

// A page's answer also says whether the history holds more after it.
Response list_answer(const VersionListing& listing, bool paged) {
  nlohmann::json versions = nlohmann::json::array();
  for (const auto& row : listing.rows) versions.push_back(row_json(row));
  nlohmann::json answer{{"ok", true}, {"versions", std::move(versions)}};
  if (paged) answer["more"] = listing.more;
  return json_answer(200, answer);
}

// A version's text is written into the answer directly: it may be megabytes, which a JSON value
// would copy twice more before writing it out.
Response content_answer(std::string bytes) {
  // Read as the document itself is (UTF-8, else the gb18030 fallback): a version of a GBK document
  // shows as the document does, and versions compare alike whatever their encoding.
  const std::string text = document_text(std::move(bytes));
  json::Writer answer(json::Layout::compact);
  answer.begin_object();
  answer.key("ok");
  answer.boolean(true);
  answer.key("text");
  answer.string(text);
  answer.end_object();
  return Response::json(200, answer.take());
}

Response failure(std::string_view error) { return json_answer(200, {{"error", error}, {"ok", false}}); }

Response done_or_failure(const std::expected<void, std::string>& done) { return done ? kOk : failure(done.error()); }

// A job that throws answers as the route's failure does, never with a server error.
template <class Job, class Answer>
void answer_guarded(const Reply& reply, Job&& job, Answer&& on_throw) {
  try {
    reply(job());
  } catch (const std::exception& error) {
    reply(on_throw(error.what()));
  }
}

}  // namespace

void bind_version_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime,
                         VersionStoreAccess store) {
  const auto empty_list = [](std::string_view) { return list_answer({}, false); };
  const auto ok_anyway = [](std::string_view) { return kOk; };
  const auto no_version = [](std::string_view) { return failure("版本不存在"); };
  const auto internal = [](std::string_view what) { return failure("内部错误: " + std::string(what)); };

  router.bind("GET", "/_versions/list", on_blocking_pool(runtime, [=](Request&& request, Reply reply) {
    const auto page = requested_page(request.query);
    answer_guarded(reply, [&] {
      return list_answer(version_list_job(store(), tab_document(*state, request), page), page.has_value());
    }, empty_list);
  }));
  router.bind("POST", "/_versions/checkpoint", on_blocking_pool(runtime, [=](Request&& request, Reply reply) {
    answer_guarded(reply, [&] {
      checkpoint_job(store(), tab_document(*state, request));
      return kOk;
    }, ok_anyway);
  }));
  router.bind("POST", "/_versions/content", on_blocking_pool(runtime, with_body<VersionIdRequest>(
      [=](Request&&, VersionIdRequest body, Reply reply) {
        answer_guarded(reply, [&] {
          auto content = version_content_job(store(), body.id);
          return content ? content_answer(std::move(*content)) : no_version("");
        }, no_version);
      })));
  router.bind("POST", "/_versions/note", on_blocking_pool(runtime, with_body<VersionNoteRequest>(
      [=](Request&&, VersionNoteRequest body, Reply reply) {
        answer_guarded(reply, [&] { return done_or_failure(version_note_job(store(), body.id, body.note)); }, internal);
      })));
  router.bind("POST", "/_versions/hide", on_blocking_pool(runtime, with_body<VersionHideRequest>(
      [=](Request&&, VersionHideRequest body, Reply reply) {
        answer_guarded(reply, [&] { return done_or_failure(version_hide_job(store(), body.id, body.hidden)); }, internal);
      })));
  router.bind("POST", "/_versions/restore", on_blocking_pool(runtime, with_body<VersionIdRequest>(
      [=](Request&& request, VersionIdRequest body, Reply reply) {
        answer_guarded(reply, [&] {
          return done_or_failure(history_restore_job(store(), tab_document(*state, request), body.id));
        }, internal);
      })));
}

}  // namespace quelto
