#pragma once
// Requests to the feedback service: who the device is, the stamp and signature of every request,
// and the four endpoints.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bastle/feedback/feedback_checks.h"
#include "bastle/lib/params.h"

namespace bastle {

struct FeedbackIdentity {
  std::string legacy_id;
  std::string hw_id;
  std::uint32_t open_count = 0;

  bool missing() const { return legacy_id.empty() && hw_id.empty(); }
};

// Asks the host afresh every time.
FeedbackIdentity feedback_identity(const BastleParams& params);

// "<unix seconds>-<pid>-<process-wide counter>", the counter starting at 0.
std::string make_nonce();

std::string messages_sign_string(std::string_view legacy_id, std::string_view hw_id, std::string_view nonce,
                                 std::uint64_t ts);
std::string read_sign_string(std::string_view legacy_id, std::string_view hw_id,
                             const std::vector<std::string>& reply_ids, std::string_view nonce, std::uint64_t ts);
std::string submit_sign_string(std::string_view legacy_id, std::string_view hw_id, std::string_view edition,
                               std::string_view app_version, std::string_view kind, std::string_view content,
                               std::string_view contact, std::uint32_t open_count, std::string_view nonce,
                               std::uint64_t ts);
std::string reply_sign_string(std::string_view legacy_id, std::string_view hw_id, std::string_view thread_id,
                              std::string_view content, std::string_view nonce, std::uint64_t ts);

// POSTs the body to the service path; its JSON answer whatever the status, or nothing when there
// was no answer in 10 seconds or it was not JSON.
std::optional<nlohmann::json> post_feedback_api(const BastleParams& params, std::string_view path,
                                                const nlohmann::json& body);

// The four requests. Nothing: no identity (both identifiers empty) or no usable answer.
std::optional<nlohmann::json> send_messages_request(const BastleParams& params);
std::optional<nlohmann::json> send_read_request(const BastleParams& params, const std::vector<std::string>& reply_ids);
std::optional<nlohmann::json> send_submit_request(const BastleParams& params, const CheckedSubmission& submission,
                                                  const std::vector<AcceptedAttachment>& attachments);
std::optional<nlohmann::json> send_reply_request(const BastleParams& params, const CheckedReply& reply,
                                                 const std::vector<AcceptedAttachment>& attachments);

}  // namespace bastle
