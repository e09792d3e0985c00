/*
 * Answers preview requests with JSON, in steps that go from cheap to costly: check the address
 * text, look in the cache, fetch the page, read its metadata. Malformed requests get a 400, while
 * refused hosts and failed fetches get a 200 whose "error" member names the reason. The handler
 * runs on pool threads, so requests may overlap; they share one cache, which locks itself, and one
 * const network.
 */
#include "server/linkpreview/web_preview.h"

#include <curl/curl.h>

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "server/linkpreview/host_rules.h"
#include "server/linkpreview/page_text.h"
#include "server/linkpreview/preview_text.h"
#include "server/typed_handler.h"

namespace quelto {

namespace {

constexpr std::size_t kCacheLimit = 64;

// Each call takes the lock for itself, and nothing is held between find and store. Two requests
// for the same new address may therefore both fetch it, and the later answer stays. find returns a
// copy, which remains valid when another thread clears the map.
class PreviewCache {
 public:
  std::optional<nlohmann::json> find(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto it = answers_.find(url);
    return it == answers_.end() ? std::nullopt : std::optional(it->second);
  }
  void store(const std::string& url, const nlohmann::json& answer) {
    std::lock_guard lock(mutex_);
    if (answers_.size() >= kCacheLimit) answers_.clear();
    answers_.insert_or_assign(url, answer);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, nlohmann::json> answers_;  // guarded by mutex_
};

nlohmann::json error_answer(std::string_view error) { return {{"error", error}}; }

// The checks made before anything is fetched: the 400 answers and the host as written.
std::optional<Response> refused_url(const std::string& url) {
  if (url.empty()) return preview_error("missing url");
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return preview_error("invalid url");
  }
  char* scheme = nullptr;
  curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0);
  const bool web = scheme != nullptr && (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
  curl_free(scheme);
  if (!web) return preview_error("unsupported scheme");
  char* raw_host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &raw_host, 0) != CURLUE_OK || raw_host == nullptr || !*raw_host) {
    curl_free(raw_host);
    return preview_error("missing host");
  }
  // The normalised host is a string of its own, so curl's buffer can be freed right after.
  const std::string host = normalize_preview_host(raw_host);
  curl_free(raw_host);
  // A host written as an IP address can be judged here without a lookup; for other names the
  // resolved addresses are checked during the fetch.
  auto literal = parse_ip_host(host);
  if (is_blocked_host_name(host) || (literal && is_blocked_address(*literal))) {
    return Response::json(200, error_answer("blocked").dump());
  }
  return std::nullopt;
}

// The tests run in order, so an error page is "http_error" whatever its type. An empty content
// type matches neither name and gives "not_html".
nlohmann::json page_answer(const FetchedPage& page) {
  if (page.status < 200 || page.status > 299) return error_answer("http_error");
  if (page.content_type.find("text/html") == std::string::npos &&
      page.content_type.find("application/xhtml") == std::string::npos) {
    return error_answer("not_html");
  }
  const PageMetadata metadata = page_metadata(decode_page(page.body, page.content_type));
  if (!metadata.title && !metadata.desc) return error_answer("no_metadata");
  // A missing half is sent as null, so both members are present in each successful answer.
  return {{"title", metadata.title ? nlohmann::json(*metadata.title) : nlohmann::json()},
          {"desc", metadata.desc ? nlohmann::json(*metadata.desc) : nlohmann::json()}};
}

}  // namespace

Handler web_preview_handler(Runtime& runtime, PreviewNetwork network) {
  auto cache = std::make_shared<PreviewCache>();
  auto shared_network = std::make_shared<const PreviewNetwork>(std::move(network));
  return on_long_wait_pool(runtime, [cache, shared_network](Request&& request, Reply reply) {
    auto it = request.query.find("url");
    const std::string url = it == request.query.end() ? std::string() : it->second;
    if (auto refused = refused_url(url)) return reply(std::move(*refused));
    if (auto known = cache->find(url)) return reply(Response::json(200, known->dump()));
    auto page = fetch_preview_page(*shared_network, url);
    // Returns before the store, so a host refused after resolution is looked up again next time.
    // Other failures are kept like good answers and repeat until the cache is emptied.
    if (!page && page.error() == FetchFailure::blocked) return reply(Response::json(200, error_answer("blocked").dump()));
    const nlohmann::json answer = page ? page_answer(*page) : error_answer("fetch_failed");
    cache->store(url, answer);
    reply(Response::json(200, answer.dump()));
  });
}

}  // namespace quelto
