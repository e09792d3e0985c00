/*
 * Answers the feedback routes as JSON. Submitting and replying check the input, then the identity,
 * and then wait for the service's answer; listing skips the input check. Notifications and
 * acknowledgements answer from the persisted state at once and leave the network call to a
 * long-wait task. A refresh started by one notifications call fills the cache that later calls
 * read.
 */
#include "bastle/feedback/feedback_routes.h"

#include <atomic>

#include "bastle/feedback/feedback_client.h"
#include "bastle/feedback/feedback_notices.h"
#include "bastle/lib/long_waits.h"
#include "strings/unicode_space.h"

namespace bastle {

namespace {

constexpr std::uint64_t kRefreshAfter = 179;

// Starts at 0 and is not persisted, so the first notifications call after a process start claims a
// refresh.
std::atomic<std::uint64_t> refresh_clock{0};

nlohmann::json feedback_error_reply(std::string error) { return {{"error", std::move(error)}, {"success", false}}; }
nlohmann::json feedback_offline_reply() { return feedback_error_reply("offline"); }
nlohmann::json missing_identity_reply() { return feedback_error_reply("设备标识缺失"); }

// The service's JSON goes to the page unchanged, its own errors included; "offline" stands for no
// answer or one that was not JSON.
nlohmann::json passed_through(std::optional<nlohmann::json> answer) {
  return answer ? std::move(*answer) : feedback_offline_reply();
}

}  // namespace

nlohmann::json feedback_submit(const BastleParams& params, const FeedbackSubmission& submission) {
  auto checked = check_submission(submission.kind, submission.content, submission.contact);
  if (!checked) return feedback_error_reply(checked.error());
  auto attachments = check_attachments(submission.attachments);
  if (!attachments) return feedback_error_reply(attachments.error());
  // send_signed would also stop without an identity, but its empty result would reach the page as
  // "offline".
  if (feedback_identity(params).missing()) return missing_identity_reply();
  return passed_through(send_submit_request(params, *checked, *attachments));
}

nlohmann::json feedback_reply(const BastleParams& params, const FeedbackReplyInput& reply) {
  auto checked = check_reply(reply.thread_id, reply.content);
  if (!checked) return feedback_error_reply(checked.error());
  auto attachments = check_attachments(reply.attachments);
  if (!attachments) return feedback_error_reply(attachments.error());
  if (feedback_identity(params).missing()) return missing_identity_reply();
  return passed_through(send_reply_request(params, *checked, *attachments));
}

nlohmann::json feedback_list(const BastleParams& params) {
  if (feedback_identity(params).missing()) return missing_identity_reply();
  return passed_through(send_messages_request(params));
}

bool claim_feedback_refresh(std::uint64_t now) {
  const std::uint64_t last = refresh_clock.load();
  // With the last start at 1000, 1179 is refused and 1180 passes. A clock set back counts as no
  // time passed, where the unsigned subtraction would wrap to a huge age.
  if ((last > now ? 0 : now - last) <= kRefreshAfter) return false;
  // Set when the refresh starts, so a failed one is not retried before the interval is over.
  refresh_clock.store(now);
  return true;
}

nlohmann::json feedback_notifications(const BastleParams& params) {
  // `params` is captured by value because the task can outlive this call.
  if (claim_feedback_refresh(unix_now_secs())) run_long_wait([params] { refresh_feedback_threads(params); });
  return {{"success", true}, {"threads", visible_threads(params.state_store.load())}};
}

nlohmann::json feedback_ack(const BastleParams& params, const FeedbackAck& ack) {
  std::vector<std::string> acknowledged;
  for (const std::string& raw : ack.reply_ids) {
    if (std::string id(quelto::trim_unicode(raw)); !id.empty()) acknowledged.push_back(std::move(id));
  }
  // The local state is updated before the receipt is sent, so the acknowledgement holds even if
  // the service cannot be reached.
  params.state_store.update(
      [&](BastleState& state) { merge_seen_reply_ids(state, acknowledged, ack.shown_ids); });
  if (!acknowledged.empty()) {
    run_long_wait([params, acknowledged] { post_feedback_read(params, acknowledged); });
  }
  return {{"success", true}};
}

void refresh_feedback_threads(const BastleParams& params) {
  // Fetched before update() is entered, so the wait for the network is not part of the state
  // change.
  const auto answer = send_messages_request(params);
  if (!answer) return;
  const std::vector<nlohmann::json> threads = threads_with_replies(*answer);
  if (threads.empty()) return;
  params.state_store.update([&threads](BastleState& state) { merge_feedback_threads(state, threads); });
}

// The result is dropped: a failed receipt is neither reported nor retried.
void post_feedback_read(const BastleParams& params, const std::vector<std::string>& reply_ids) {
  (void)send_read_request(params, reply_ids);
}

}  // namespace bastle
