/*
 * Builds, signs and posts the JSON requests to the feedback service. Each send function gives
 * send_signed two callables, one for the text to sign and one for its own body fields; send_signed
 * reads the identity, makes a stamp, signs, adds the fields and posts. Identity and stamp are
 * taken once per request and passed to both sides, so the signed values are the ones sent. The
 * only state shared between requests is the nonce counter.
 */
#include "bastle/feedback/feedback_client.h"

#include <unistd.h>

#include <atomic>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "crypto/hmac.h"
#include "crypto/sha256.h"
#include "http_fetch/http_fetch.h"
#include "json/json.h"

namespace bastle {

namespace {

using namespace std::chrono_literals;

// Replies list a device's threads; a few MiB is far beyond any real answer.
constexpr std::size_t kAnswerLimit = 4 * 1024 * 1024;

// Atomic, so requests sent from different threads still draw different numbers.
std::atomic<std::uint64_t> nonce_counter{0};

// Returns an owning string because callers pass views of temporaries, such as std::to_string(ts),
// that die at the end of the calling expression.
std::string joined(std::initializer_list<std::string_view> fields) { return fmt::format("{}", fmt::join(fields, "|")); }

// The stamp and signature every request carries.
struct Stamp {
  std::uint64_t ts = 0;
  std::string nonce;
};

Stamp stamp() {
  Stamp made;
  made.ts = unix_now_secs();
  // make_nonce reads the clock again, so the seconds in the nonce can be later than `ts`. Both are
  // signed as they are sent, and neither is derived from the other.
  made.nonce = make_nonce();
  return made;
}

// The fields common to all four requests. The signature is computed here, before the request's own
// fields are added, so the sign text must take its values from the same sources as those fields.
nlohmann::json signed_body(const BastleParams& params, const FeedbackIdentity& identity, const Stamp& stamp,
                           const std::string& sign_text) {
  return {{"legacy_id", identity.legacy_id},
          {"hw_id", identity.hw_id},
          {"app", params.app_slug},
          {"nonce", stamp.nonce},
          {"ts", stamp.ts},
          {"sig", quelto::hmac_sha256_hex(params.signing_key, sign_text)}};
}

// Without attachments the text stays as it is, with no trailing separator; with them it gains "|"
// and a 64-digit digest. The test for emptiness has to match the one that decides whether the body
// gets `attachments`.
std::string with_attachments(std::string sign_text, const std::vector<AcceptedAttachment>& attachments) {
  if (!attachments.empty()) sign_text += "|" + attachments_digest(attachments);
  return sign_text;
}

nlohmann::json attachments_json(const std::vector<AcceptedAttachment>& attachments) {
  nlohmann::json list = nlohmann::json::array();
  for (const AcceptedAttachment& attachment : attachments) {
    // Name and MIME type go out in the trimmed form that the digest hashed. The decoded bytes stay
    // here; the service gets the original text in `data`.
    list.push_back({{"name", attachment.name}, {"mime", attachment.mime}, {"data", attachment.data}});
  }
  return list;
}

}  // namespace

FeedbackIdentity feedback_identity(const BastleParams& params) {
  return {.legacy_id = params.legacy_id_fn(), .hw_id = params.hw_id_fn(), .open_count = params.open_count_fn()};
}

// Two calls in the same second still differ by the counter: process 42 at second 1000 makes
// "1000-42-0", then "1000-42-1".
std::string make_nonce() {
  const std::uint64_t count = nonce_counter.fetch_add(1);
  return fmt::format("{}-{}-{}", unix_now_secs(), ::getpid(), count);
}

// Field order is part of the signature: ids "a" and "b", nonce "5-7-0" and time 5 give
// "a|b|5-7-0|5".
std::string messages_sign_string(std::string_view legacy_id, std::string_view hw_id, std::string_view nonce,
                                 std::uint64_t ts) {
  return joined({legacy_id, hw_id, nonce, std::to_string(ts)});
}

// The ids are joined by commas and hashed into one field, "r1,r2" for two replies. Their order
// must be that of `reply_ids` in the body.
std::string read_sign_string(std::string_view legacy_id, std::string_view hw_id,
                             const std::vector<std::string>& reply_ids, std::string_view nonce, std::uint64_t ts) {
  return joined({legacy_id, hw_id, quelto::sha256_hex(fmt::format("{}", fmt::join(reply_ids, ","))), nonce, std::to_string(ts)});
}

// Content and contact enter as hashes, so a "|" or a line break typed by the user cannot shift the
// other fields, and long text adds only 64 digits.
std::string submit_sign_string(std::string_view legacy_id, std::string_view hw_id, std::string_view edition,
                               std::string_view app_version, std::string_view kind, std::string_view content,
                               std::string_view contact, std::uint32_t open_count, std::string_view nonce,
                               std::uint64_t ts) {
  return joined({legacy_id, hw_id, edition, app_version, kind, quelto::sha256_hex(content), quelto::sha256_hex(contact),
                 std::to_string(open_count), nonce, std::to_string(ts)});
}

std::string reply_sign_string(std::string_view legacy_id, std::string_view hw_id, std::string_view thread_id,
                              std::string_view content, std::string_view nonce, std::uint64_t ts) {
  return joined({legacy_id, hw_id, thread_id, quelto::sha256_hex(content), nonce, std::to_string(ts)});
}

std::optional<nlohmann::json> post_feedback_api(const BastleParams& params, std::string_view path,
                                                const nlohmann::json& body) {
  // Bodies of error statuses are wanted too, since the routes hand the service's own JSON to the
  // page. dump() throws on invalid UTF-8, so every string in the body has to be valid.
  auto reply = quelto::http_post_json(params.feedback_base + std::string(path), body.dump(),
                                      {.total = 10s, .max_body = kAnswerLimit, .success_only = false});
  if (!reply) return std::nullopt;
  auto answer = quelto::json::parse_value(reply->body);
  if (!answer) return std::nullopt;
  return std::move(*answer);
}

namespace {

// Every request names the device, carries a fresh stamp and is signed; `sign_text` builds the text
// the request signs, `add_fields` the request's own fields. Nothing is sent without an identity.
template <class SignText, class AddFields>
std::optional<nlohmann::json> send_signed(const BastleParams& params, std::string_view path, SignText sign_text,
                                          AddFields add_fields) {
  const FeedbackIdentity identity = feedback_identity(params);
  // One identifier is enough: only when both are empty does the request stop here, before a nonce
  // is used up.
  if (identity.missing()) return std::nullopt;
  const Stamp made = stamp();
  nlohmann::json body = signed_body(params, identity, made, sign_text(identity, made));
  // Fields are assigned by key, so a callable that reused a common key such as "ts" would replace
  // a value already signed.
  add_fields(body, identity);
  return post_feedback_api(params, path, body);
}

}  // namespace

std::optional<nlohmann::json> send_messages_request(const BastleParams& params) {
  return send_signed(
      params, "/messages",
      [](const FeedbackIdentity& identity, const Stamp& made) {
        return messages_sign_string(identity.legacy_id, identity.hw_id, made.nonce, made.ts);
      },
      [](nlohmann::json& body, const FeedbackIdentity&) { body["full"] = true; });
}

std::optional<nlohmann::json> send_read_request(const BastleParams& params, const std::vector<std::string>& reply_ids) {
  // Capturing by reference is fine here, because send_signed runs both callables before it
  // returns.
  return send_signed(
      params, "/read",
      [&](const FeedbackIdentity& identity, const Stamp& made) {
        return read_sign_string(identity.legacy_id, identity.hw_id, reply_ids, made.nonce, made.ts);
      },
      [&](nlohmann::json& body, const FeedbackIdentity&) { body["reply_ids"] = reply_ids; });
}

std::optional<nlohmann::json> send_submit_request(const BastleParams& params, const CheckedSubmission& submission,
                                                  const std::vector<AcceptedAttachment>& attachments) {
  return send_signed(
      params, "/submit",
      [&](const FeedbackIdentity& identity, const Stamp& made) {
        return with_attachments(
            submit_sign_string(identity.legacy_id, identity.hw_id, params.edition, params.version, submission.kind,
                               submission.content, submission.contact, identity.open_count, made.nonce, made.ts),
            attachments);
      },
      [&](nlohmann::json& body, const FeedbackIdentity& identity) {
        body["edition"] = params.edition;
        body["app_version"] = params.version;
        body["kind"] = submission.kind;
        body["content"] = submission.content;
        // An empty contact is sent as null, while the sign text hashes it as an empty string.
        body["contact"] = submission.contact.empty() ? nlohmann::json(nullptr) : nlohmann::json(submission.contact);
        body["client_open_count"] = identity.open_count;
        // The key is left out when there are no attachments, just as with_attachments leaves the
        // digest out of the signed text.
        if (!attachments.empty()) body["attachments"] = attachments_json(attachments);
      });
}

std::optional<nlohmann::json> send_reply_request(const BastleParams& params, const CheckedReply& reply,
                                                 const std::vector<AcceptedAttachment>& attachments) {
  return send_signed(
      params, "/reply",
      [&](const FeedbackIdentity& identity, const Stamp& made) {
        return with_attachments(
            reply_sign_string(identity.legacy_id, identity.hw_id, reply.thread_id, reply.content, made.nonce, made.ts),
            attachments);
      },
      [&](nlohmann::json& body, const FeedbackIdentity&) {
        body["thread_id"] = reply.thread_id;
        body["content"] = reply.content;
        if (!attachments.empty()) body["attachments"] = attachments_json(attachments);
      });
}

}  // namespace bastle
