/*
 * Runs blocking HTTP transfers, each on a libcurl easy handle of its own, with nothing kept
 * between calls. An entry point builds a Transfer, applies the shared options and points libcurl's
 * callbacks at a record on its own stack. For whole answers the callbacks gather the body and
 * watch the size cap; for streams they hand the head and then the pieces to the reader. A callback
 * aborts through its return value alone, so it leaves the real reason in the record, which is read
 * before libcurl's result code.
 */
#include "bastle/lib/http_client.h"

#include <curl/curl.h>

#include <fmt/format.h>

#include <memory>

namespace bastle {

namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Owns what one transfer needs until it ends. libcurl keeps the address of `error`, so a Transfer
// must stay where it is once configured. `easy` is null when no handle could be created, and
// callers test that before configure.
struct Transfer {
  EasyHandle easy{curl_easy_init(), curl_easy_cleanup};
  HeaderList headers{nullptr, curl_slist_free_all};
  char error[CURL_ERROR_SIZE] = {};
};

void configure(Transfer& transfer, const std::string& url, const HttpLimits& limits) {
  CURL* easy = transfer.easy.get();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for timeouts, which do not suit a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Loopback hosts are reached directly even when the environment names a proxy.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
  if (limits.total.count() > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  if (limits.connect.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  }
  // The stall limit is expressed as a minimum speed: a transfer averaging under 1 byte per second
  // for the given time is ended, so 30 s gives up after about 30 s of silence.
  if (limits.stall.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
  }
}

// The buffer stays empty when libcurl has no detail to give; the bare number then serves, such as
// "libcurl error 7".
std::string curl_text(const Transfer& transfer, CURLcode code) {
  if (transfer.error[0] != '\0') return transfer.error;
  return fmt::format("libcurl error {}", static_cast<int>(code));
}

long response_status(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<std::uint64_t> declared_length(CURL* easy) {
  // libcurl reports -1 for an undeclared length, so a declared length of 0 stays distinct from
  // none.
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

// A whole answer, refused by its declared length once its head is in, and again once it outgrows
// the cap while reading.
struct Collected {
  CURL* easy = nullptr;
  std::size_t max_body = 0;
  std::string body;
  bool answered = false;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto& collected = *static_cast<Collected*>(user);
  const std::size_t bytes = size * count;
  // Exactly `max_body` bytes still pass: with a cap of 100 and 90 held, a piece of 10 is kept and
  // one of 11 aborts.
  if (collected.body.size() + bytes > collected.max_body) {
    collected.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  collected.body.append(data, bytes);
  return bytes;
}

// Each header line; the blank line ends a head, whose declared length is then known.
std::size_t note_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& collected = *static_cast<Collected*>(user);
  collected.answered = true;
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    if (const auto length = declared_length(collected.easy); length && *length > collected.max_body) {
      collected.too_large = true;
      // A count other than the line's own length makes libcurl abort, and a blank line has at
      // least one byte.
      return 0;
    }
  }
  return size * count;
}

std::expected<HttpReply, HttpFailure> perform_collecting(Transfer& transfer, const HttpLimits& limits) {
  CURL* easy = transfer.easy.get();
  Collected collected{.easy = easy, .max_body = limits.max_body};
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &collected);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, note_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &collected);
  const CURLcode code = curl_easy_perform(easy);
  // Tested before the code, because a callback's abort also surfaces as a libcurl error and would
  // hide the cause.
  if (collected.too_large) {
    return std::unexpected(
        HttpFailure{HttpFailure::Stage::body, fmt::format("answer larger than {} bytes", limits.max_body), true});
  }
  if (code != CURLE_OK) {
    const auto stage = collected.answered ? HttpFailure::Stage::body : HttpFailure::Stage::request;
    return std::unexpected(HttpFailure{stage, curl_text(transfer, code)});
  }
  // An error status such as 404 is still a reply; judging it is left to the caller.
  return HttpReply{.status = response_status(easy), .body = std::move(collected.body)};
}

HttpFailure no_client() { return {HttpFailure::Stage::setup, "cannot create an HTTP client"}; }

struct Streaming {
  CURL* easy = nullptr;
  const StreamReader* reader = nullptr;
  bool head_told = false;
  std::optional<std::string> stopped;
};

std::optional<std::string> tell_head(Streaming& streaming) {
  streaming.head_told = true;
  return streaming.reader->on_head(response_status(streaming.easy), declared_length(streaming.easy));
}

std::size_t stream_piece(char* data, std::size_t size, std::size_t count, void* user) {
  auto& streaming = *static_cast<Streaming*>(user);
  const std::size_t bytes = size * count;
  // libcurl skips the bodies of redirects it follows, so the first piece belongs to the final
  // answer, whose status is the one told. A text from on_head withholds the piece from on_piece.
  if (!streaming.head_told) streaming.stopped = tell_head(streaming);
  if (!streaming.stopped) streaming.stopped = streaming.reader->on_piece(std::string_view(data, bytes));
  return streaming.stopped ? CURL_WRITEFUNC_ERROR : bytes;
}

}  // namespace

std::expected<HttpReply, HttpFailure> http_get(const std::string& url, const HttpLimits& limits) {
  Transfer transfer;
  if (!transfer.easy) return std::unexpected(no_client());
  configure(transfer, url, limits);
  return perform_collecting(transfer, limits);
}

std::expected<HttpReply, HttpFailure> http_post_json(const std::string& url, std::string_view json,
                                                     const HttpLimits& limits) {
  Transfer transfer;
  if (!transfer.easy) return std::unexpected(no_client());
  configure(transfer, url, limits);
  CURL* easy = transfer.easy.get();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // The empty value removes the Expect header, with which libcurl could wait for a 100 Continue
  // before sending a larger body.
  headers = curl_slist_append(headers, "Expect:");
  transfer.headers.reset(headers);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer, so `json` must live until the transfer ends; the size is set
  // because a string_view need not end in a null.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, json.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
  return perform_collecting(transfer, limits);
}

std::expected<void, StreamFailure> http_stream(const std::string& url, const HttpLimits& limits,
                                               const StreamReader& reader) {
  Transfer transfer;
  if (!transfer.easy) return std::unexpected(StreamFailure{StreamFailure::Stage::setup, "cannot create an HTTP client"});
  configure(transfer, url, limits);
  CURL* easy = transfer.easy.get();
  // `max_body` is not applied to a stream; a reader that wants a bound returns a text to stop.
  Streaming streaming{.easy = easy, .reader = &reader};
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, stream_piece);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &streaming);
  const CURLcode code = curl_easy_perform(easy);
  if (streaming.stopped) return std::unexpected(StreamFailure{StreamFailure::Stage::stopped, *streaming.stopped});
  // A body cut short of its declared length: the reader sees the shortfall in its own count.
  const bool short_of_length = code == CURLE_PARTIAL_FILE && streaming.head_told && declared_length(easy);
  if (code != CURLE_OK && !short_of_length) {
    const auto stage = streaming.head_told ? StreamFailure::Stage::transfer : StreamFailure::Stage::request;
    return std::unexpected(StreamFailure{stage, curl_text(transfer, code)});
  }
  // An empty body never reaches stream_piece, so the head is told here, and the reader may still
  // refuse it.
  if (!streaming.head_told) {
    if (auto stopped = tell_head(streaming)) {
      return std::unexpected(StreamFailure{StreamFailure::Stage::stopped, std::move(*stopped)});
    }
  }
  return {};
}

}  // namespace bastle
