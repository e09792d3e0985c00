/*
 * Makes one HTTP exchange with a local instance through a curl handle that lives for a single
 * call. The token is checked first, then headers, limits and body are set, and the answer is
 * gathered piece by piece by a callback. Transport errors are sorted into three failures so that a
 * caller can tell an ended instance from a busy one.
 */
#include "instance/loopback_http.h"

#include <curl/curl.h>

#include <cerrno>
#include <fmt/format.h>
#include <memory>

namespace quelto {

namespace {

// An answer larger than this is no answer of ours.
constexpr std::size_t kReplyLimit = 1 << 20;

struct Received {
  std::string body;
  bool too_large = false;
};

// curl may deliver the body in several pieces. Returning fewer bytes than given makes it abort the
// transfer, which the caller sees as broken; a body of exactly 1048576 bytes still passes.
std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t bytes = size * count;
  if (received.body.size() + bytes > kReplyLimit) {
    received.too_large = true;
    return 0;
  }
  received.body.append(data, bytes);
  return bytes;
}

// A header value with a line break or another control character would split the request.
bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up would be negative and wrongly fall below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
  }
  return true;
}

// Only a connection the system refused counts as refused, since that is read as the instance being
// gone; other connect errors stay broken.
LoopbackFailure failure_of(CURL* easy, CURLcode code) {
  if (code == CURLE_OPERATION_TIMEDOUT) return LoopbackFailure::timed_out;
  long os_error = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
  if (code == CURLE_COULDNT_CONNECT && os_error == ECONNREFUSED) return LoopbackFailure::refused;
  return LoopbackFailure::broken;
}

}  // namespace

std::expected<LoopbackReply, LoopbackFailure> loopback_request(std::uint16_t port, const LoopbackRequest& request,
                                                               std::chrono::milliseconds timeout) {
  if (request.token && !is_valid_header_value(*request.token)) return std::unexpected(LoopbackFailure::broken);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return std::unexpected(LoopbackFailure::broken);
  CURL* easy = handle.get();

  // A header name without a value removes the one curl may add to larger bodies, which would make
  // it wait for a go-ahead.
  curl_slist* raw_headers = curl_slist_append(nullptr, "Expect:");
  if (request.token) raw_headers = curl_slist_append(raw_headers, ("x-quelto-token: " + *request.token).c_str());
  if (request.json_body) raw_headers = curl_slist_append(raw_headers, "Content-Type: application/json");
  // curl keeps only a pointer to the list, so it must live until the request is done.
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw_headers, curl_slist_free_all);

  const std::string url = fmt::format("http://127.0.0.1:{}{}", port, request.target);
  Received received;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(easy, CURLOPT_PROXY, "");  // loopback never goes through a proxy
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  if (request.json_body) {
    // The body isn't copied, so the request must outlive the call; the explicit size keeps curl
    // from looking for a terminating zero.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.json_body->data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.json_body->size()));
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);

  // An HTTP error status is no failure here: a 404 comes back as a reply with status 404.
  if (const CURLcode code = curl_easy_perform(easy); code != CURLE_OK) return std::unexpected(failure_of(easy, code));
  LoopbackReply reply{.status = 0, .body = std::move(received.body)};
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace quelto
