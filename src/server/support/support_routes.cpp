/*
 * Connects the update, tools and feedback routes to the bastle library: handlers turn the decoded
 * body into the library's argument record, call it and send its JSON back with status 200. Where
 * the call runs depends on how long it may wait. Update checks, the tools manifest and the sending
 * or listing of feedback go through answer_after_long_wait; starting a download, notifications and
 * acknowledgements use the blocking pool. The download status is answered in the handler itself.
 */
#include "server/support/support_routes.h"

#include <nlohmann/json.hpp>

#include "bastle/feedback/feedback_routes.h"
#include "bastle/lib/params.h"
#include "bastle/tools/tools_menu.h"
#include "bastle/update/update_check.h"
#include "bastle/updater/download_status.h"
#include "bastle/updater/installer_download.h"
#include "embedded_assets.h"
#include "server/bodies/support_bodies.h"
#include "server/typed_handler.h"

namespace quelto {

namespace {

// Text that is not valid UTF-8 is replaced, so an odd string in a library answer does not make
// dump throw.
Response json_reply(const nlohmann::json& value) {
  return Response::json(200, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The answer of `step`, computed on a thread for long waits.
template <class Step>
void answer_after_long_wait(Runtime& runtime, Reply reply, Step step) {
  // Both the reply and the step are moved into the closure, because the handler that called this
  // returns before the thread runs. The step must therefore own what it uses and hold no reference
  // to the request.
  runtime.spawn_long_wait([reply = std::move(reply), step = std::move(step)]() mutable { reply(json_reply(step())); });
}

// Copies the decoded attachments into the library's type and keeps their order; an empty list
// gives an empty vector. The strings are copied because the source is const, as is the body
// captured by the feedback steps.
std::vector<bastle::Attachment> attachments_of(const std::vector<FeedbackAttachment>& list) {
  std::vector<bastle::Attachment> converted;
  converted.reserve(list.size());
  for (const FeedbackAttachment& attachment : list) {
    converted.push_back({.name = attachment.name, .mime = attachment.mime, .data = attachment.data});
  }
  return converted;
}

void bind_update_routes(Router& router, Runtime& runtime) {
  router.bind("GET", "/_update/check", [&runtime](Request&&, Reply reply) {
    // The parameters are fetched inside the step, so they are read anew for each check and on the
    // long-wait thread.
    answer_after_long_wait(runtime, std::move(reply), [] { return bastle::check_update(bastle::bastle_params()); });
  });
  // with_body sits inside the pool wrapper, which carries its body type outward; the router can
  // then still decode the body before the work is handed to a thread.
  router.bind("POST", "/_update/download",
              on_blocking_pool(runtime, with_body<UpdateDownloadRequest>(
                                            [](Request&&, UpdateDownloadRequest body, Reply reply) {
                                              reply(json_reply(bastle::start_update_download(
                                                  bastle::bastle_params(),
                                                  {.url = body.url, .version = body.version, .sha256 = body.sha256})));
                                            })));
  // Bound without a pool wrapper, so download_status_reply runs on the thread that calls the
  // handler and has to stay quick.
  router.bind("GET", "/_update/status",
              [](Request&&, Reply reply) { reply(json_reply(bastle::download_status_reply())); });
}

void bind_tools_route(Router& router, Runtime& runtime) {
  router.bind("GET", "/_tools/manifest", [&runtime](Request&&, Reply reply) {
    answer_after_long_wait(runtime, std::move(reply), [] {
      // The embedded tools list goes along with the request parameters; when that asset is absent
      // the library gets empty text.
      return bastle::get_tools_manifest(bastle::installed_bastle_params(),
                                        find_embedded_asset("assets/tools.json").value_or(""));
    });
  });
}

void bind_feedback_routes(Router& router, Runtime& runtime) {
  // The body is decoded before the handler runs, and the whole record then moves into the step, so
  // contact, content and attachments outlive the request.
  router.bind("POST", "/_feedback/submit",
              with_body<FeedbackSubmitReq>([&runtime](Request&&, FeedbackSubmitReq body, Reply reply) {
                answer_after_long_wait(runtime, std::move(reply), [body = std::move(body)] {
                  return bastle::feedback_submit(bastle::bastle_params(),
                                                 {.kind = body.kind,
                                                  .content = body.content,
                                                  .contact = body.contact,
                                                  .attachments = attachments_of(body.attachments)});
                });
              }));
  router.bind("POST", "/_feedback/reply", with_body<FeedbackReplyReq>([&runtime](Request&&, FeedbackReplyReq body, Reply reply) {
                answer_after_long_wait(runtime, std::move(reply), [body = std::move(body)] {
                  return bastle::feedback_reply(
                      bastle::bastle_params(),
                      {.thread_id = body.thread_id, .content = body.content, .attachments = attachments_of(body.attachments)});
                });
              }));
  // Takes no body although it is a POST, so whatever the client sends is not looked at.
  router.bind("POST", "/_feedback/list", [&runtime](Request&&, Reply reply) {
    answer_after_long_wait(runtime, std::move(reply), [] { return bastle::feedback_list(bastle::bastle_params()); });
  });
  router.bind("GET", "/_feedback/notifications", on_blocking_pool(runtime, [](Request&&, Reply reply) {
                reply(json_reply(bastle::feedback_notifications(bastle::bastle_params())));
              }));
  // Acknowledges two separate id lists, replies and shown notices, in one call.
  router.bind("POST", "/_feedback/ack",
              on_blocking_pool(runtime, with_body<FeedbackAckReq>([](Request&&, FeedbackAckReq body, Reply reply) {
                                 reply(json_reply(bastle::feedback_ack(
                                     bastle::bastle_params(), {.reply_ids = body.reply_ids, .shown_ids = body.shown_ids})));
                               })));
}

}  // namespace

void bind_support_routes(Router& router, Runtime& runtime) {
  bind_update_routes(router, runtime);
  bind_tools_route(router, runtime);
  bind_feedback_routes(router, runtime);
}

}  // namespace quelto
