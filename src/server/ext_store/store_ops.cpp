/*
 * Answers the store's list and installs as long waits, handing each result to a callback. Both
 * ways to the list share answer_store_list and differ only in the function that shapes a failure.
 */
#include "server/ext_store/store_ops.h"

#include <future>
#include <memory>
#include <string>

#include "bastle_host/device_id.h"
#include "ext_store/store_install.h"
#include "ext_store/store_list.h"
#include "i18n/i18n.h"
#include "server/ext_replies.h"
#include "server/settings/settings_reply.h"

namespace quelto {

namespace {

// The store list in the current language, the install counts fetched beside the index; a failure
// answered as the door shapes it.
using FailureReply = nlohmann::json (*)(const std::string& error);

void answer_store_list(Runtime& runtime, FailureReply failed, StoreAnswer answer) {
  auto counts = std::make_shared<std::promise<StoreStats>>();
  auto counted = std::make_shared<std::future<StoreStats>>(counts->get_future());
  // Started before the list job so that the two fetches can overlap. The promise and future are
  // shared between the jobs, which outlive this function.
  runtime.spawn_long_wait([counts] { counts->set_value(fetch_store_stats()); });
  runtime.spawn_long_wait([counted, failed, answer = std::move(answer)] {
    const std::string lang(current_lang_code());
    // Moving the future out uses it up, which is fine because this job runs once.
    auto list = build_store_list(lang, std::move(*counted));
    answer(list ? std::move(*list) : failed(list.error()));
  });
}

}  // namespace

void store_list_op(Runtime& runtime, StoreAnswer answer) {
  answer_store_list(
      runtime,
      [](const std::string& error) {
        // `ok` stays true here, so a caller has to look at `source` or `error` to notice the
        // failure.
        return ext_ok_reply({{"error", error}, {"plugins", nlohmann::json::array()}, {"source", "offline"}});
      },
      std::move(answer));
}

void install_from_store_op(Runtime& runtime, const ExtApiBody& body, StoreAnswer answer) {
  // The body is only borrowed, so id and version are copied before the wait begins.
  StoreInstallRequest request{.id = body.id, .version = body.version};
  runtime.spawn_long_wait([&runtime, request = std::move(request), answer = std::move(answer)] {
    const std::string lang(current_lang_code());
    auto installed = install_ext_from_store(request, lang, device_id());
    if (!installed) return answer(ext_error_reply(installed.error()));
    if (installed->report) {
      // The report gets a wait of its own, so a slow send does not hold back the reply.
      runtime.spawn_long_wait([report = std::move(*installed->report)] { send_install_report(report); });
    }
    answer(std::move(installed->reply));
  });
}

Handler ext_store_list_handler(Runtime& runtime) {
  return [&runtime](Request&&, Reply reply) {
    answer_store_list(
        runtime, [](const std::string& error) { return ext_error_reply(error); },
        [reply = std::move(reply)](const nlohmann::json& result) { reply(json_answer(200, result)); });
  };
}

}  // namespace quelto
