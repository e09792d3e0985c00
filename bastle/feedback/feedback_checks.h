#pragma once
// The user's texts and attachments, checked before anything is sent to the feedback service.
#include <expected>
#include <string>
#include <vector>

namespace bastle {

// One attachment as the page sends it: `data` is a data URL or bare standard Base64.
struct Attachment {
  std::string name;
  std::string mime;
  std::string data;
};

struct AcceptedAttachment {
  std::string name;   // trimmed
  std::string mime;   // trimmed, ASCII lower case
  std::string bytes;  // decoded
  std::string data;   // exactly as it arrived: the service gets it unchanged
};

inline constexpr std::size_t kMaxAttachments = 3;
inline constexpr std::size_t kMaxImageBytes = 5 * 1024 * 1024;
inline constexpr std::size_t kMaxFileBytes = 10 * 1024 * 1024;
inline constexpr std::size_t kMaxAttachmentTotal = 20 * 1024 * 1024;

// The accepted attachments, or the first error's text.
[[nodiscard]] std::expected<std::vector<AcceptedAttachment>, std::string> check_attachments(
    const std::vector<Attachment>& list);

struct CheckedSubmission {
  std::string kind;  // lower case
  std::string content;
  std::string contact;
};
[[nodiscard]] std::expected<CheckedSubmission, std::string> check_submission(std::string_view kind,
                                                                             std::string_view content,
                                                                             std::string_view contact);

struct CheckedReply {
  std::string thread_id;
  std::string content;
};
[[nodiscard]] std::expected<CheckedReply, std::string> check_reply(std::string_view thread_id,
                                                                   std::string_view content);

// The fingerprint of the attachments that the signature covers (at least one attachment).
std::string attachments_digest(const std::vector<AcceptedAttachment>& list);

}  // namespace bastle
