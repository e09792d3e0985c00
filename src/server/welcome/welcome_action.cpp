/*
 * Runs the file-association change named by the query's action and reports the outcome as JSON.
 * Failures travel as the error side of std::expected, and the handler sends them with status 200
 * too, so a caller must look at "ok".
 */
#include "server/welcome/welcome_action.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "i18n/i18n.h"

namespace quelto {

namespace {

// The lambda handles both changes alike: an unset function gives an error before it could be
// called, a failed change passes its own error on, and the done text is translated after success.
std::expected<std::string, std::string> run_action(const AssociationActions& actions, const std::string& action) {
  const auto run = [](const AssociationChange& change, std::string_view done_key) -> std::expected<std::string, std::string> {
    if (!change) return std::unexpected(std::string("not available in this build"));
    if (auto changed = change(); !changed) return std::unexpected(changed.error());
    return tr_plain(done_key);
  };
  if (action == "set_default") return run(actions.set_default, "welcome.defaultSet");
  if (action == "unbind") return run(actions.unset_default, "serverMsg.unbound");
  return std::unexpected(tr("welcome.unknownAction", {{"action", action}}));
}

}  // namespace

std::string welcome_action_answer(const AssociationActions& actions, const std::map<std::string, std::string>& query) {
  const auto found = query.find("action");
  // A missing action becomes an empty string, which matches neither name and ends as the
  // unknown-action error.
  const std::string action = found == query.end() ? std::string() : found->second;
  fmt::print(stderr, "[welcome_action] 收到操作请求: {}\n", action);
  const auto done = run_action(actions, action);
  nlohmann::json answer;  // keys in byte order
  if (done) {
    fmt::print(stderr, "[welcome_action] 操作成功: {}\n", *done);
    answer = {{"ok", true}, {"message", *done}, {"guide", false}};
  } else {
    fmt::print(stderr, "[welcome_action] 操作失败: {}\n", done.error());
    answer = {{"ok", false}, {"error", done.error()}};
  }
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Handler welcome_action_handler(AssociationActions actions) {
  return [actions = std::move(actions)](Request&& request, Reply reply) {
    reply(Response::json(200, welcome_action_answer(actions, request.query)));
  };
}

}  // namespace quelto
