/*
 * Talks to other running instances over loopback HTTP: asks one which documents it has open, hands
 * it a document, or sends it a line to show. A probe records its findings in the caller's
 * InstanceEntry and deletes the record file of an instance that refuses the connection. Each
 * request carries the instance's token and a time limit from the caller.
 */
#include "instance/instance_probe.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "instance/document_claim.h"
#include "instance/loopback_http.h"
#include "json/json.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

bool is_success(long status) { return status >= 200 && status <= 299; }

// Reads leniently: a missing or non-array "tabs" gives an empty list, and entries without a string
// "file" are skipped. Paths are lower-cased to match the form that document claims compare.
std::vector<std::string> tab_files(const nlohmann::json& answer) {
  std::vector<std::string> files;
  const auto tabs = answer.find("tabs");
  if (tabs == answer.end() || !tabs->is_array()) return files;
  for (const auto& tab : *tabs) {
    if (!tab.is_object()) continue;
    const auto file = tab.find("file");
    if (file != tab.end() && file->is_string()) files.push_back(lowercase_path_text(file->get<std::string>()));
  }
  return files;
}

}  // namespace

// The entry's fields change only when an HTTP answer came and, for a success status, its body was
// a JSON object. After `unreachable`, `gone` or `unparsable` they still hold what the caller
// passed in.
ProbeOutcome probe_instance(InstanceEntry& entry, const std::filesystem::path& live_folder,
                            std::chrono::milliseconds timeout) {
  const auto reply =
      loopback_request(entry.port, {.method = "GET", .target = "/_tabs", .token = entry.token}, timeout);
  if (!reply) {
    // Only a refused connection proves the instance gone; a slow one may be busy and keeps its record.
    if (reply.error() != LoopbackFailure::refused) return ProbeOutcome::unreachable;
    std::error_code ignored;
    // A failed removal, for instance when another process deleted the record first, does not
    // change the outcome.
    std::filesystem::remove(instance_record_path(live_folder, entry.port), ignored);
    return ProbeOutcome::gone;
  }
  if (!is_success(reply->status)) {
    // Reset means the open files are unknown, which differs from the empty list stored when an
    // instance answers with no tabs.
    entry.probed_files.reset();
    entry.tabs_enabled = false;
    return ProbeOutcome::error_status;
  }
  const auto answer = json::parse_value(reply->body);
  if (!answer || !answer->is_object()) return ProbeOutcome::unparsable;
  const auto enabled = answer->find("tabs_enabled");
  // A missing or non-boolean value counts as disabled; the type is checked first because
  // get<bool>() throws on another type.
  entry.tabs_enabled = enabled != answer->end() && enabled->is_boolean() && enabled->get<bool>();
  entry.probed_files = tab_files(*answer);
  return ProbeOutcome::answered;
}

bool handoff_to_instance(std::uint16_t port, std::string_view token, std::string_view action,
                         const std::filesystem::path& path, std::optional<std::uint32_t> line,
                         std::chrono::milliseconds timeout) {
  // Dumping JSON throws on a string that is not UTF-8, so the path text goes through utf8_lossy
  // first.
  nlohmann::json body = {{"path", utf8_lossy(path.string())}};
  // Without a line the member is left out altogether rather than sent as null or 0.
  if (line) body["line"] = *line;
  const auto reply = loopback_request(port,
                                      {.method = "POST",
                                       .target = "/_tabs/" + std::string(action),
                                       .token = std::string(token),
                                       .json_body = body.dump()},
                                      timeout);
  // False covers both a failed request and a status outside 2xx, so the caller cannot tell the two
  // apart.
  return reply && is_success(reply->status);
}

// Best effort: the reply is dropped, so the caller does not learn whether the line was shown.
void send_locate(std::uint16_t port, std::string_view token, std::uint32_t line, std::chrono::milliseconds timeout) {
  const nlohmann::json body = {{"line", line}};
  (void)loopback_request(
      port, {.method = "POST", .target = "/_locate", .token = std::string(token), .json_body = body.dump()}, timeout);
}

}  // namespace quelto
