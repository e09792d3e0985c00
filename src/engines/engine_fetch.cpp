#include "engines/engine_fetch.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include "engine_progress/engine_progress.h"

namespace quelto {

namespace {

// What one request learns while it runs.
struct Transfer {
  std::string_view engine_id;
  std::uint64_t max_body = 0;
  CURL* easy = nullptr;
  long status = 0;
  bool accepted = false;  // a 2xx head arrived: later failures are read failures
  std::string refusal;    // why a callback stopped the transfer
  std::string body;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line != "\r\n" && line != "\n") return size * count;
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return size * count;  // an interim head; the final one follows
  transfer.status = status;
  if (status < 200 || status > 299) return 0;  // dropped unread
  curl_off_t declared = -1;
  curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
  if (declared > 0 && static_cast<std::uint64_t>(declared) > transfer.max_body) {
    transfer.refusal = fmt::format("响应过大: 声明 {} 字节，上限 {} 字节", declared, transfer.max_body);
    return 0;
  }
  transfer.accepted = true;
  if (!transfer.engine_id.empty())
    engine_progress_accepted(transfer.engine_id, declared > 0 ? static_cast<std::uint64_t>(declared) : 0);
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.body.size() + bytes > transfer.max_body) {
    transfer.refusal = fmt::format("响应超过 {} 字节上限", transfer.max_body);
    return 0;
  }
  transfer.body.append(data, bytes);
  if (!transfer.engine_id.empty()) engine_progress_chunk(transfer.engine_id, bytes);
  return bytes;
}

}  // namespace

struct EngineClient::State {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy{curl_easy_init(), curl_easy_cleanup};
  EngineClientLimits limits;
  char error[CURL_ERROR_SIZE] = {};
};

EngineClient::EngineClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
EngineClient::EngineClient(EngineClient&&) noexcept = default;
EngineClient& EngineClient::operator=(EngineClient&&) noexcept = default;
EngineClient::~EngineClient() = default;

std::expected<EngineClient, std::string> EngineClient::build(const EngineClientLimits& limits) {
  auto state = std::make_unique<State>();
  state->limits = limits;
  CURL* easy = state->easy.get();
  if (easy == nullptr) return std::unexpected("libcurl is not available");
  const bool set =
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->error) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
      (limits.connect.count() == 0 ||
       curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count())) == CURLE_OK) &&
      (limits.whole.count() == 0 ||
       curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(limits.whole.count())) == CURLE_OK) &&
      // No piece for the stall time ends the request: a read time-out.
      (limits.stall.count() == 0 ||
       (curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count())) == CURLE_OK));
  if (!set) return std::unexpected("libcurl refused an option");
  return EngineClient(std::move(state));
}

std::expected<std::string, std::string> fetch_engine_url(EngineClient& client, std::string_view engine_id,
                                                         const std::string& url, std::string_view file,
                                                         std::uint64_t file_index) {
  if (!engine_id.empty()) engine_progress_fetch_start(engine_id, file, file_index);
  EngineClient::State& state = *client.state_;
  CURL* easy = state.easy.get();
  Transfer transfer{.engine_id = engine_id, .max_body = state.limits.max_body, .easy = easy};
  state.error[0] = '\0';
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(easy);
  if (transfer.status != 0 && (transfer.status < 200 || transfer.status > 299))
    return std::unexpected(fmt::format("HTTP {} {}", transfer.status, http_reason_phrase(transfer.status)));
  if (!transfer.accepted && !transfer.refusal.empty()) return std::unexpected(transfer.refusal);
  if (code != CURLE_OK) {
    std::string cause = !transfer.refusal.empty() ? transfer.refusal
                        : state.error[0] != '\0'  ? std::string(state.error)
                                                  : fmt::format("libcurl error {}", static_cast<int>(code));
    if (transfer.accepted) return std::unexpected("读取响应失败: " + cause);
    return std::unexpected(std::move(cause));
  }
  if (transfer.body.empty()) return std::unexpected("响应为空");
  return std::move(transfer.body);
}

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
