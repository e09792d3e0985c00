/*
 * Runs HTTP requests through libcurl under a policy of time, size, status and redirect limits.
 * HttpClient::build sets the lasting options on one easy handle; get, stream and post_json set the
 * request's own options and then go through State::perform. While libcurl runs, on_header and
 * on_body share a Transfer, where they record progress and the reason for stopping early. perform
 * turns that reason, a libcurl error or an unwanted empty body into an HttpFailure. The handle is
 * reused, so one client can run only one request at a time.
 */
#include "http_fetch/http_fetch.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include "strings/ascii.h"

namespace quelto {

namespace {

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// What one request learns while it runs.
struct Transfer {
  // The pointers are borrowed from perform and its caller, and hold only while that call runs.
  CURL* easy = nullptr;
  const HttpPolicy* policy = nullptr;
  const HttpReader* reader = nullptr;
  const std::string* url = nullptr;
  bool location = false;   // the head being read names a Location
  bool answered = false;   // a line of a head came: the time-out that follows is the answer's pace
  bool head_done = false;  // the final head passed the status and size checks
  HttpHead head;
  // Counts the body bytes already accepted; a refused piece is not included.
  std::uint64_t received = 0;
  std::optional<HttpFailure> refusal;  // why a callback stopped the transfer
};

// Captures the status and byte counts as they stand at the moment of failure. A length that was
// not declared is reported as 0, the same as a declared length of 0.
HttpFailure failure(const Transfer& transfer, HttpFailure::Kind kind, std::string text) {
  return {.kind = kind, .text = std::move(text), .status = transfer.head.status,
          .declared = transfer.head.length.value_or(0), .received = transfer.received};
}

std::string too_large_text(const HttpPolicy& policy) { return fmt::format("answer larger than {} bytes", policy.max_body); }

// The end of a head. Interim heads and the redirects libcurl follows are passed over; the final one
// is checked before any byte of its body is taken.
bool accept_head(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return true;
  // libcurl follows a 3xx only when it names a Location, so a 304 without one is a final answer,
  // and so is every 3xx when redirects are off.
  if (transfer.policy->max_redirects > 0 && status >= 300 && status < 400 && transfer.location) return true;
  transfer.head.status = status;
  // libcurl reports -1 for an unknown length; the optional then stays empty and only on_body can
  // enforce the size limit.
  curl_off_t declared = -1;
  curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
  if (declared >= 0) transfer.head.length = static_cast<std::uint64_t>(declared);
  using Kind = HttpFailure::Kind;
  // Checked before the size, so an oversized error page is reported by its status.
  if (transfer.policy->success_only && (status < 200 || status > 299)) {
    transfer.refusal = failure(transfer, Kind::status, fmt::format("HTTP status {} for url ({})", status, *transfer.url));
    return false;
  }
  if (transfer.head.length && *transfer.head.length > transfer.policy->max_body) {
    transfer.refusal = failure(transfer, Kind::declared_too_large, too_large_text(*transfer.policy));
    return false;
  }
  transfer.head_done = true;
  if (transfer.reader->on_head) {
    if (auto stop = transfer.reader->on_head(transfer.head)) {
      transfer.refusal = failure(transfer, Kind::stopped, std::move(*stop));
      return false;
    }
  }
  return true;
}

// libcurl calls this once per header line, with the line end included and no terminating NUL.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  transfer.answered = true;
  if (line.starts_with("HTTP/")) {
    // A status line opens a new head. Without the reset, the Location of a followed 302 would
    // still count for the answer after it.
    transfer.location = false;
  } else if (ascii_istarts_with(line, "location:")) {
    transfer.location = true;
  } else if (line == "\r\n" || line == "\n") {
    // The blank line ends the head. Returning anything but the byte count makes libcurl abort the
    // transfer, and 0 does so because the line is not empty.
    return accept_head(transfer) ? bytes : 0;
  }
  return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // The piece that would cross the limit is refused whole, before the reader sees it: with a limit
  // of 10 and 8 bytes received, a piece of 4 makes 12 and stops the transfer, while a piece of 2
  // still fits.
  if (transfer.received + bytes > transfer.policy->max_body) {
    transfer.refusal = failure(transfer, HttpFailure::Kind::read_too_large, too_large_text(*transfer.policy));
    return 0;
  }
  if (transfer.reader->on_piece) {
    if (auto stop = transfer.reader->on_piece(std::string_view(data, bytes))) {
      transfer.refusal = failure(transfer, HttpFailure::Kind::stopped, std::move(*stop));
      return 0;
    }
  }
  transfer.received += bytes;
  return bytes;
}

// A time-out once the answer had begun, before the whole-exchange limit: the speed floor ended it.
bool paced_out(const Transfer& transfer, CURLcode code) {
  const HttpPolicy& policy = *transfer.policy;
  // libcurl uses one code for the connect, total and low-speed limits, so the cause has to be
  // worked out. A header line already received rules out the connect limit.
  if (code != CURLE_OPERATION_TIMEDOUT || policy.stall.count() == 0 || !transfer.answered) return false;
  if (policy.total.count() == 0) return true;
  curl_off_t elapsed = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_TOTAL_TIME_T, &elapsed);
  // With a total of 60 seconds, a time-out after 20 must come from the speed floor; one after 60
  // is put down to the total.
  return std::chrono::microseconds(elapsed) < policy.total;
}

// A reader that keeps the whole body.
HttpReader collector(std::string& body) {
  return {.on_head = {}, .on_piece = [&body](std::string_view piece) -> std::optional<std::string> {
            body.append(piece);
            return std::nullopt;
          }};
}

}  // namespace

struct HttpClient::State {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy{curl_easy_init(), curl_easy_cleanup};
  HttpPolicy policy;
  // libcurl keeps this buffer's address from build on. State sits behind a unique_ptr, so moving a
  // client does not move the buffer.
  char error[CURL_ERROR_SIZE] = {};

  std::expected<HttpHead, HttpFailure> perform(const std::string& url, const HttpReader& reader) {
    CURL* handle = easy.get();
    Transfer transfer{.easy = handle, .policy = &policy, .reader = &reader, .url = &url};
    // Clears the message of an earlier request, which would otherwise be reported when libcurl
    // leaves none for this one.
    error[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Both callbacks get the Transfer on this stack frame, so the pointers must be set anew for
    // each request.
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    const CURLcode code = curl_easy_perform(handle);
    using Kind = HttpFailure::Kind;
    // Comes before the libcurl code, which shows only a generic write error when a callback stops
    // the transfer.
    if (transfer.refusal) return std::unexpected(std::move(*transfer.refusal));
    if (code != CURLE_OK) {
      std::string text = error[0] != '\0' ? std::string(error) : fmt::format("libcurl error {}", static_cast<int>(code));
      // The order matters: a stall in the middle of a head is too_slow although the head is not
      // done. Any other error before an accepted head is request. After that, 400 bytes of a
      // declared 1000 with the connection closed is short_body, and what remains is transfer.
      const Kind kind = paced_out(transfer, code)                                ? Kind::too_slow
                        : !transfer.head_done                                    ? Kind::request
                        : code == CURLE_PARTIAL_FILE && transfer.head.length ? Kind::short_body
                                                                                 : Kind::transfer;
      return std::unexpected(failure(transfer, kind, std::move(text)));
    }
    // A complete answer can still carry no body, such as a 204, which passes the success check in
    // accept_head.
    if (policy.refuse_empty && transfer.received == 0) {
      return std::unexpected(failure(transfer, Kind::empty_body, "empty answer"));
    }
    return transfer.head;
  }
};

HttpClient::HttpClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined after State because unique_ptr can delete only a
// complete type. A moved-from client holds no State, so it may only be assigned to or destroyed.
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::expected<HttpClient, HttpFailure> HttpClient::build(const HttpPolicy& policy) {
  auto state = std::make_unique<State>();
  state->policy = policy;
  CURL* easy = state->easy.get();
  if (easy == nullptr) return std::unexpected(HttpFailure{.kind = HttpFailure::Kind::setup, .text = "libcurl is not available"});
  // curl_easy_setopt is variadic and does not convert numbers, hence the 1L and the casts to long
  // below.
  auto set = [easy](CURLoption option, auto value) { return curl_easy_setopt(easy, option, value) == CURLE_OK; };
  // The chain stops at the first option libcurl refuses. A zero duration leaves its option unset,
  // so libcurl's own default stays in force. Loopback hosts bypass any proxy, and NOSIGNAL keeps
  // libcurl from using signals for time-outs, which threaded programs need.
  const bool ready =
      set(CURLOPT_PROTOCOLS_STR, "http,https") && set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
      set(CURLOPT_FOLLOWLOCATION, policy.max_redirects > 0 ? 1L : 0L) && set(CURLOPT_MAXREDIRS, policy.max_redirects) &&
      set(CURLOPT_NOSIGNAL, 1L) && set(CURLOPT_NOPROXY, "127.0.0.1,localhost,::1") &&
      // A proxy's answer to CONNECT is no head of ours.
      set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) && set(CURLOPT_ERRORBUFFER, state->error) &&
      set(CURLOPT_HEADERFUNCTION, &on_header) && set(CURLOPT_WRITEFUNCTION, &on_body) &&
      (policy.connect.count() == 0 || set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(policy.connect.count()))) &&
      (policy.total.count() == 0 || set(CURLOPT_TIMEOUT_MS, static_cast<long>(policy.total.count()))) &&
      // Less than the floor for the stall time ends the request: a read time-out, or a trickle.
      (policy.stall.count() == 0 ||
       (set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(policy.min_rate)) &&
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(policy.stall.count()))));
  if (!ready) return std::unexpected(HttpFailure{.kind = HttpFailure::Kind::setup, .text = "libcurl refused an option"});
  return HttpClient(std::move(state));
}

// The body is returned only on success; the part received before a failure is dropped.
std::expected<HttpReply, HttpFailure> HttpClient::get(const std::string& url) {
  std::string body;
  auto head = stream(url, collector(body));
  if (!head) return std::unexpected(std::move(head.error()));
  return HttpReply{.status = head->status, .body = std::move(body)};
}

// A failure can come after some pieces have reached the reader, so the caller must be ready to
// discard what it took.
std::expected<HttpHead, HttpFailure> HttpClient::stream(const std::string& url, const HttpReader& reader) {
  CURL* easy = state_->easy.get();
  // Switches the handle back from the POST that an earlier post_json may have left set.
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  return state_->perform(url, reader);
}

std::expected<HttpReply, HttpFailure> HttpClient::post_json(const std::string& url, std::string_view json) {
  CURL* easy = state_->easy.get();
  curl_slist* raw = curl_slist_append(nullptr, "Content-Type: application/json");
  // A header with no value removes the one libcurl would add by itself; otherwise a larger body
  // could wait for a "100 Continue" before it is sent.
  raw = curl_slist_append(raw, "Expect:");
  const HeaderList headers(raw, curl_slist_free_all);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  // libcurl keeps this pointer without copying, so the text must stay alive until perform returns.
  // The size is passed because a string_view need not end in NUL.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, json.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
  std::string body;
  auto head = state_->perform(url, collector(body));
  // The list dies with this call: the handle must not keep pointing at it.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  if (!head) return std::unexpected(std::move(head.error()));
  return HttpReply{.status = head->status, .body = std::move(body)};
}

// The client lives for this one call and its connection goes with it; several requests to one host
// are cheaper through a kept HttpClient, whose handle can reuse the connection.
std::expected<HttpReply, HttpFailure> http_get(const std::string& url, const HttpPolicy& policy) {
  auto client = HttpClient::build(policy);
  if (!client) return std::unexpected(std::move(client.error()));
  return client->get(url);
}

std::expected<HttpReply, HttpFailure> http_post_json(const std::string& url, std::string_view json,
                                                     const HttpPolicy& policy) {
  auto client = HttpClient::build(policy);
  if (!client) return std::unexpected(std::move(client.error()));
  return client->post_json(url, json);
}

std::expected<HttpHead, HttpFailure> http_stream(const std::string& url, const HttpPolicy& policy,
                                                 const HttpReader& reader) {
  auto client = HttpClient::build(policy);
  if (!client) return std::unexpected(std::move(client.error()));
  return client->stream(url, reader);
}

}  // namespace quelto
