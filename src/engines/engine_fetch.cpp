/*
 * Downloads one engine file into memory and turns a failure into the text that callers show or
 * inspect. fetch_engine_url streams the body through two callbacks, which also feed the progress
 * entry when an engine id is given. It makes one attempt at one address, so going on to the next
 * mirror is the caller's part.
 */
#include "engines/engine_fetch.h"

#include <fmt/format.h>

#include "engine_progress/engine_progress.h"
#include "services/service_urls.h"

namespace quelto {

namespace {

// The prefixes are part of the contract: download_editor_bundle answers 502 for a text that starts
// with the read failure prefix and stores its built-in copy for the others. So a body that passes
// the cap while being read gives 502, but one declared too large leads to the built-in copy.
std::string error_text(const HttpFailure& failure) {
  using Kind = HttpFailure::Kind;
  switch (failure.kind) {
    case Kind::status: return fmt::format("HTTP {} {}", failure.status, http_reason_phrase(failure.status));
    case Kind::declared_too_large:
      return fmt::format("响应过大: 声明 {} 字节，上限 {} 字节", failure.declared, kEngineBodyCap);
    case Kind::read_too_large: return fmt::format("读取响应失败: 响应超过 {} 字节上限", kEngineBodyCap);
    case Kind::empty_body: return "响应为空";
    case Kind::too_slow: return "下载过慢: " + failure.text;
    case Kind::short_body:
    case Kind::transfer: return "读取响应失败: " + failure.text;
    case Kind::setup:
    case Kind::request:
    case Kind::stopped: break;
  }
  return failure.text;
}

}  // namespace

HttpPolicy mirror_client_policy() {
  HttpPolicy policy =
      engine_client_policy({.connect = std::chrono::seconds(15), .stall = mirror_slow_window()});
  // engine_client_policy overwrites only the body cap, the redirects and the empty-body rule, so
  // the times given above stay as they are.
  policy.min_rate = kMirrorSpeedFloor;
  return policy;
}

std::expected<std::string, std::string> fetch_engine_url(HttpClient& client, std::string_view engine_id,
                                                         const std::string& url, std::string_view file,
                                                         std::uint64_t file_index) {
  const bool reports = !engine_id.empty();
  if (reports) engine_progress_fetch_start(engine_id, file, file_index);
  std::string body;
  const HttpReader reader{
      .on_head = [&](const HttpHead& head) -> std::optional<std::string> {
        // An answer without a declared length is reported as 0.
        if (reports) engine_progress_accepted(engine_id, head.length.value_or(0));
        return std::nullopt;
      },
      .on_piece = [&](std::string_view piece) -> std::optional<std::string> {
        body.append(piece);
        // The size of this piece is reported, not the sum so far.
        if (reports) engine_progress_chunk(engine_id, piece.size());
        return std::nullopt;
      }};
  // On failure the part already received is dropped, and the progress entry is not marked as
  // failed here.
  if (auto streamed = client.stream(url, reader); !streamed) return std::unexpected(error_text(streamed.error()));
  return body;
}

// Covers only the codes listed, so a 418 reads "HTTP 418 <unknown status code>" in the error text.
std::string_view http_reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "<unknown status code>";
  }
}

}  // namespace quelto
