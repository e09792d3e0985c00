/*
 * Plays the feedback service for tests and checks signatures independently of the client. The
 * server hands each request to answer(), which rebuilds the text the client should have signed
 * from the JSON body, compares the HMAC and files the request as accepted or refused. Tests set
 * the threads to be returned and read the accepted bodies and the refusal count. These fields
 * share one mutex, so requests and the test's calls may overlap.
 */
#include "support/feedback_service.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "bastle/feedback/feedback_checks.h"
#include "crypto/hmac.h"
#include "crypto/sha256.h"
#include "support/stand_in_server.h"
#include "util/base64.h"

namespace quelto::testing {

namespace {

// A missing, null or non-string value becomes "", so the signed text keeps all its separators.
std::string text(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The service decodes the attachments itself and fingerprints them as the client must have.
std::string attachment_digest(const nlohmann::json& body) {
  std::vector<bastle::AcceptedAttachment> list;
  for (const auto& item : body.value("attachments", nlohmann::json::array())) {
    std::string data = item["data"];
    // Cuts a data URL down to its payload: "data:image/png;base64,QUJD" leaves "QUJD", which
    // decodes to "ABC". Data without the prefix is decoded whole.
    if (const auto comma = data.find(','); data.starts_with("data:") && comma != std::string::npos) {
      data = data.substr(comma + 1);
    }
    list.push_back({.name = item["name"], .mime = item["mime"], .bytes = base64_decode(data).value_or("")});
  }
  // Without attachments nothing is added, not even the separator.
  return list.empty() ? std::string() : "|" + bastle::attachments_digest(list);
}

}  // namespace

// Field order and separators must match the client's exactly, or its requests get 401. For
// "/messages" with ids legacy-1 and hw-1, nonce n and ts 5 the text is "legacy-1|hw-1|n|5".
std::string expected_sign_text(const std::string& path, const nlohmann::json& body) {
  const std::string ids = text(body, "legacy_id") + "|" + text(body, "hw_id") + "|";
  const std::string stamp = text(body, "nonce") + "|" + std::to_string(body.value("ts", std::uint64_t{0}));
  if (path == "/messages") return ids + stamp;
  if (path == "/read") {
    const std::vector<std::string> replies = body.value("reply_ids", std::vector<std::string>{});
    // Hashed, the list has a fixed length and a "|" inside an id cannot pass for a separator.
    return ids + quelto::sha256_hex(fmt::format("{}", fmt::join(replies, ","))) + "|" + stamp;
  }
  if (path == "/submit") {
    const std::string contact = body["contact"].is_string() ? body["contact"].get<std::string>() : "";
    return ids + text(body, "edition") + "|" + text(body, "app_version") + "|" + text(body, "kind") + "|" +
           quelto::sha256_hex(text(body, "content")) + "|" + quelto::sha256_hex(contact) + "|" +
           std::to_string(body.value("client_open_count", 0u)) + "|" + stamp + attachment_digest(body);
  }
  // Any other path is signed as a message within a thread.
  return ids + text(body, "thread_id") + "|" + quelto::sha256_hex(text(body, "content")) + "|" + stamp +
         attachment_digest(body);
}

// The handler captures `this`, so the service must stay at its address while the server runs.
FeedbackService::FeedbackService(std::string key)
    : key_(std::move(key)), server_([this](const ScriptedRequest& request) { return answer(request); }) {}

ScriptedAnswer FeedbackService::answer(const ScriptedRequest& request) {
  const std::string prefix = "/feedback/device";
  // Removed by length: "/feedback/device/read" becomes "/read". A path shorter than the prefix
  // makes substr() throw.
  const std::string path = request.path.substr(prefix.size());
  // With exceptions off, malformed JSON yields a discarded value, which is no object and so is
  // refused below.
  const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  std::lock_guard lock(mutex_);
  // The object check has to come first, as value() in expected_sign_text() throws on anything
  // else.
  if (!body.is_object() || text(body, "sig") != quelto::hmac_sha256_hex(key_, expected_sign_text(path, body))) {
    ++refused_;
    return {http_response(401, "application/json", R"({"success":false,"error":"bad signature"})")};
  }
  // Recorded before the path is looked at, so correctly signed requests to any path are kept, in
  // order of arrival.
  accepted_.emplace_back(path, body);
  if (path == "/messages") {
    return {http_response(200, "application/json", nlohmann::json({{"success", true}, {"feedback_threads", threads_}}).dump())};
  }
  return {http_response(200, "application/json", R"({"success":true,"id":"t-1"})")};
}

std::vector<nlohmann::json> FeedbackService::accepted(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> found;
  for (const auto& [seen_path, body] : accepted_) {
    if (seen_path == path) found.push_back(body);
  }
  return found;
}

int FeedbackService::refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

void FeedbackService::set_threads(nlohmann::json threads) {
  std::lock_guard lock(mutex_);
  threads_ = std::move(threads);
}

}  // namespace quelto::testing
