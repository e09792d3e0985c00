#pragma once
// What the five feedback routes answer, and the two background tasks behind them. The host binds
// the routes and runs these on the long-wait threads; every answer carries `success`.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bastle/feedback/feedback_checks.h"
#include "bastle/lib/params.h"

namespace bastle {

struct FeedbackSubmission {
  std::string kind;
  std::string content;
  std::string contact;
  std::vector<Attachment> attachments;
};

struct FeedbackReplyInput {
  std::string thread_id;
  std::string content;
  std::vector<Attachment> attachments;
};

struct FeedbackAck {
  std::vector<std::string> reply_ids;
  std::vector<std::string> shown_ids;
};

nlohmann::json feedback_submit(const BastleParams& params, const FeedbackSubmission& submission);
nlohmann::json feedback_reply(const BastleParams& params, const FeedbackReplyInput& reply);
nlohmann::json feedback_list(const BastleParams& params);
// Answers the cache now; starts a refresh in the background when the last one is 180 s old.
nlohmann::json feedback_notifications(const BastleParams& params);
nlohmann::json feedback_ack(const BastleParams& params, const FeedbackAck& ack);

// True (and the clock set to `now`) when more than 179 seconds passed since the last refresh start.
bool claim_feedback_refresh(std::uint64_t now);

// The background tasks: fetch the threads into the cache; send a read receipt.
void refresh_feedback_threads(const BastleParams& params);
void post_feedback_read(const BastleParams& params, const std::vector<std::string>& reply_ids);

}  // namespace bastle
