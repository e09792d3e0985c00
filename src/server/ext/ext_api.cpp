/*
 * Turns one request body into one extension operation and one JSON reply. The handler sorts by
 * `op`: the folder dialog and the two store operations go off as long waits, while the rest is
 * packed into an ExtApiCall and run on the blocking pool. There handle_ext_api answers what needs
 * no manifest and passes the remaining known names to installed_ext_op, which looks up the
 * extension first. Results travel through the Answer callback instead of return values, because
 * the handler has returned before most of them exist.
 */
#include "server/ext/ext_api.h"

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "extensions/ext_sandbox.h"
#include "server/ext/ext_file_ops.h"
#include "server/ext/ext_host_ops.h"
#include "server/ext_replies.h"
#include "server/ext_store/store_ops.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "runtime/blocking_job.h"
#include "server/typed_handler.h"
#include "util/path_kind.h"
#include "wiki/wiki_jobs.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

using Answer = std::function<void(nlohmann::json)>;

// Owns what an operation needs once the handler has returned: request and body are moved in, and
// the shared pointer keeps the state alive. The runtime is only borrowed and must outlive the job.
struct ExtApiCall {
  std::shared_ptr<AppState> state;
  Runtime* runtime = nullptr;
  Request request;
  ExtApiBody body;
  Answer answer;
};

// The folder dialog waits on a person, for as long as the person likes: the wait runs as a long
// wait, never on a thread of the blocking pool. The request's only promise travels in the event, so
// an event that never reaches the window loop answers "cancelled" at once.
void pick_dir(AppState& state, Runtime& runtime, std::optional<std::string> title, Answer answer) {
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  // A future can only be moved, so it sits behind a shared pointer to let the waiting lambda be
  // copied.
  auto chosen = std::make_shared<std::future<std::optional<std::string>>>(promise->get_future());
  send_user_event(state, user_events::PickFolder{std::move(title), std::move(promise)});
  run_long_wait_job(
      runtime,
      [chosen]() -> std::optional<std::string> {
        // Destroying a promise that was never set makes get() throw std::future_error, which ends
        // the wait. An empty optional from the window leads to the same "cancelled" reply.
        try {
          return chosen->get();
        } catch (const std::future_error&) {
          return std::nullopt;  // the event loop dropped the request
        }
      },
      [answer = std::move(answer)](const std::optional<std::string>& folder) {
        answer(folder ? ext_ok_reply({{"path", *folder}}) : ext_error_reply("cancelled"));
      });
}

// The wiki job's object with `ok` (and the scope mark) added; any other result as it came.
Answer wiki_answer(Answer answer, bool outside_scope) {
  return [answer = std::move(answer), outside_scope](nlohmann::json result) {
    if (result.is_object()) {
      result["ok"] = true;
      if (outside_scope) result["currentOutsideScope"] = true;
    }
    answer(std::move(result));
  };
}

// The root must resolve and be a folder, or the call fails. The document path is optional, and
// failing to resolve it is not an error here.
void wiki_op(ExtApiCall& call, const ExtManifest& ext) {
  const ExtApiBody& body = call.body;
  auto root = resolve_ext_path(ext, body.root, false);
  if (!root) return call.answer(ext_error_reply(root.error()));
  if (!is_folder(*root)) return call.answer(ext_error_reply("bad-path: root 不是目录"));
  std::optional<fs::path> current;
  if (!body.path.empty()) {
    if (auto resolved = resolve_ext_path(ext, body.path, false)) current = std::move(*resolved);
  }
  if (body.op == "wiki_snapshot") {
    // True only for a path that was sent but did not resolve. With no path, or with one that
    // resolved, the reply carries no scope mark.
    const bool outside_scope = !body.path.empty() && !current;
    wiki_backlinks_job(*call.runtime, *root, current, wiki_answer(std::move(call.answer), outside_scope));
    return;
  }
  // Suggestions need a starting point, so without a resolved document the root itself serves as
  // the source.
  const fs::path source = current.value_or(*root);
  wiki_suggest_job(*call.runtime, *root, source, body.prefix, body.limit, wiki_answer(std::move(call.answer), false));
}

void installed_ext_op(ExtApiCall& call) {
  const ExtApiBody& body = call.body;
  const std::string_view op = body.op;
  // One manifest lookup serves the whole call, and an unknown id ends here before any setting or
  // file is touched.
  auto ext = installed_manifest(body.id);
  if (!ext) return call.answer(ext_error_reply("no-such-ext"));
  if (op == "setting_get_all") return call.answer(setting_get_all_op(*ext));
  if (op == "setting_get") return call.answer(setting_get_op(*ext, body.key));
  if (op == "setting_set") return call.answer(setting_set_op(*ext, body));
  if (op == "doc_current") {
    const auto tab = tab_from_header(*call.state, call.request.headers);
    return call.answer(ext_ok_reply({{"path", tab->md_file->copy().string()}}));
  }
  if (op == "wiki_snapshot" || op == "wiki_suggest") return wiki_op(call, *ext);
  // needs_installed_ext lets through only the names tested above and the file operations, so what
  // falls through to here is a file operation.
  call.answer(run_ext_file_op(*call.state, *ext, body));
}

// Keep this in step with installed_ext_op: a name handled there but missing here is answered
// "unknown-op".
bool needs_installed_ext(std::string_view op) {
  return op == "setting_get_all" || op == "setting_get" || op == "setting_set" || op == "doc_current" ||
         op == "wiki_snapshot" || op == "wiki_suggest" || is_ext_file_op(op);
}

// Every operation but the folder dialog and the store's; runs on the blocking pool.
void handle_ext_api(ExtApiCall call) {
  const std::string_view op = call.body.op;
  if (op == "list") return call.answer(ext_list_op());
  if (op == "set_enabled") return call.answer(set_enabled_op(call.body));
  if (op == "report_error") return call.answer(report_error_op(call.body));
  if (op == "install_sample") return call.answer(install_sample_op());
  if (op == "open_dir") return call.answer(open_dir_op());
  if (needs_installed_ext(op)) return installed_ext_op(call);
  call.answer(ext_error_reply("unknown-op: " + call.body.op));
}

}  // namespace

Handler ext_api_handler(std::shared_ptr<AppState> state, Runtime& runtime) {
  return with_body<ExtApiBody>([state = std::move(state), &runtime](Request&& request, ExtApiBody body, Reply reply) {
    Answer answer = [reply = std::move(reply)](const nlohmann::json& result) { reply(json_answer(200, result)); };
    if (body.op == "pick_dir") return pick_dir(*state, runtime, std::move(body.title), std::move(answer));
    if (body.op == "store_list") return store_list_op(runtime, std::move(answer));
    if (body.op == "install_from_store") return install_from_store_op(runtime, body, std::move(answer));
    // The state is copied, not moved, because the handler serves many requests. The lambda is
    // mutable so that it can move the call out.
    runtime.spawn_blocking([call = ExtApiCall{state, &runtime, std::move(request), std::move(body), std::move(answer)}]() mutable {
      handle_ext_api(std::move(call));
    });
  });
}

}  // namespace quelto
