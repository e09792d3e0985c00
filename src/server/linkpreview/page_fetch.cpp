/*
 * Fetches one web page for a preview and checks every address before connecting to it. Each hop
 * splits the URL, checks the host and its addresses, and pins curl to exactly those addresses; the
 * socket callback then checks the chosen one again. Redirects come back to the loop in
 * fetch_preview_page, so a new target passes the same checks. One deadline spans all hops, and the
 * body is cut at a fixed limit.
 */
#include "server/linkpreview/page_fetch.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "server/http_types.h"
#include "services/service_urls.h"
#include "update/app_version.h"

namespace quelto {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTotalTime = std::chrono::seconds(5);
constexpr auto kConnectTime = std::chrono::seconds(2);

// Owns what one hop needs. Curl keeps only pointers to the two lists, so they must live until the
// transfer has ended.
struct CurlHandle {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy{curl_easy_init(), curl_easy_cleanup};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers{nullptr, curl_slist_free_all};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> pinned{nullptr, curl_slist_free_all};
};

struct UrlParts {
  std::string host;  // as curl reads it, brackets of an IPv6 literal removed
  long port = 0;
};

// Curl's own parser is used so that the host being checked is the same one curl will connect to.
std::optional<UrlParts> url_parts(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  UrlParts parts;
  // The default-port flag fills in the port when the URL names none, such as 443 for https. The
  // chain stops at the first failure and leaves the remaining pointers null, which curl_free
  // accepts.
  bool ok = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(handle.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    ok = std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
    parts.host = host;
    parts.port = std::strtol(port, nullptr, 10);
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  if (!ok) return std::nullopt;
  if (parts.host.starts_with('[') && parts.host.ends_with(']')) parts.host = parts.host.substr(1, parts.host.size() - 2);
  return parts;
}

// The addresses a URL's host stands for, all of them allowed, or why not.
std::expected<std::vector<IpAddress>, FetchFailure> checked_addresses(const PreviewNetwork& network,
                                                                     const std::string& host) {
  const std::string normalized = normalize_preview_host(host);
  if (is_blocked_host_name(normalized)) return std::unexpected(FetchFailure::blocked);
  std::vector<IpAddress> addresses;
  // A literal address needs no lookup. For a name, the resolver gets the host as written, not the
  // normalised form.
  if (auto literal = parse_ip_host(normalized)) {
    addresses.push_back(*literal);
  } else {
    auto resolved = network.resolve(host);
    if (!resolved || resolved->empty()) return std::unexpected(FetchFailure::failed);
    addresses = std::move(*resolved);
  }
  // A single blocked address refuses the whole host, even if its other addresses are allowed,
  // because curl may try any of them.
  for (const IpAddress& address : addresses) {
    if (network.is_blocked(address)) return std::unexpected(FetchFailure::blocked);
  }
  return addresses;
}

// The state both curl callbacks reach through their user pointer; it has to outlive
// curl_easy_perform.
struct Transfer {
  const PreviewNetwork* network;
  std::string body;
  bool capped = false;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  const std::size_t room = kPreviewBodyLimit - transfer.body.size();
  transfer.body.append(data, std::min(bytes, room));
  // The body never grows past the limit. With 100 bytes of room and a chunk of 300, the first 100
  // are kept and capped is set; a chunk that fills the room exactly also ends the transfer.
  if (bytes < room) return bytes;
  transfer.capped = true;
  return 0;  // stops the transfer; the kept bytes are the page
}

// Copies the raw address in network byte order, the order IpAddress uses. Any other family gives
// nothing, and the socket callback then refuses the connection.
std::optional<IpAddress> socket_address(const curl_sockaddr& address) {
  IpAddress ip;
  if (address.family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.addr);
    std::memcpy(ip.bytes.data(), &v4->sin_addr, 4);
    return ip;
  }
  if (address.family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.addr);
    ip.v6 = true;
    std::memcpy(ip.bytes.data(), &v6->sin6_addr, 16);
    return ip;
  }
  return std::nullopt;
}

// The last word on every connection: the address curl is about to connect to is checked itself.
curl_socket_t open_checked_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto ip = socket_address(*address);
  if (!ip || transfer.network->is_blocked(*ip)) return CURL_SOCKET_BAD;
  // The close-on-exec flag keeps child processes from inheriting the connection.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::string user_agent() { return "Mozilla/5.0 (compatible; quelto/" + std::string(kAppVersion) + "; +" + site_url() + ")"; }

long remaining_ms(Clock::time_point deadline) {
  // Stays at 1 or more because curl does not read 0 as "no time left": it lifts the total limit
  // and restores the default connect limit.
  return std::max<long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

PreviewNetwork system_preview_network() {
  return {
      .resolve = [](const std::string& host) -> std::expected<std::vector<IpAddress>, std::string> {
        addrinfo hints{};
        // Without a socket type, getaddrinfo may list the same address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found); error != 0) {
          return std::unexpected(gai_strerror(error));
        }
        std::vector<IpAddress> addresses;
        for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
          IpAddress ip;
          if (at->ai_family == AF_INET) {
            std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr, 4);
          } else if (at->ai_family == AF_INET6) {
            ip.v6 = true;
            std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(at->ai_addr)->sin6_addr, 16);
          } else {
            continue;
          }
          addresses.push_back(ip);
        }
        freeaddrinfo(found);
        return addresses;
      },
      .is_blocked = is_blocked_address,
  };
}

std::expected<FetchedPage, FetchFailure> fetch_preview_page(const PreviewNetwork& network, std::string url) {
  const auto deadline = Clock::now() + kTotalTime;
  // The bound is inclusive: the first request plus kPreviewRedirectLimit redirects. One redirect
  // more ends the loop and fails.
  for (int hop = 0; hop <= kPreviewRedirectLimit; ++hop) {
    auto parts = url_parts(url);
    if (!parts) return std::unexpected(FetchFailure::failed);
    auto addresses = checked_addresses(network, parts->host);
    // Only the first URL can be reported as blocked; a redirect to a blocked host looks like any
    // other failure to the caller.
    if (!addresses) return std::unexpected(hop == 0 ? addresses.error() : FetchFailure::failed);
    // The lookup runs outside curl's timeouts, so the time it took is checked here before a
    // connection is opened.
    if (Clock::now() >= deadline) return std::unexpected(FetchFailure::failed);

    CurlHandle curl;
    if (!curl.easy) return std::unexpected(FetchFailure::failed);
    CURL* easy = curl.easy.get();
    // Builds curl's form host:port:address,address, with brackets around IPv6. The entry fills
    // curl's name cache, so curl does not look the name up again and cannot get an answer that
    // differs from the checked one.
    std::string pin = (parts->host.find(':') != std::string::npos ? "[" + parts->host + "]" : parts->host) + ":" +
                      std::to_string(parts->port) + ":";
    for (std::size_t i = 0; i < addresses->size(); ++i) {
      const std::string text = (*addresses)[i].text();
      pin += (i ? "," : "") + ((*addresses)[i].v6 ? "[" + text + "]" : text);
    }
    curl.pinned.reset(curl_slist_append(nullptr, pin.c_str()));
    curl.headers.reset(curl_slist_append(nullptr, "Accept: text/html,application/xhtml+xml"));
    Transfer transfer{.network = &network};
    const std::string agent = user_agent();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // If curl followed redirects itself, the next URL would skip the host checks at the top of the
    // loop.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which does not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // a proxy would connect to an address we never checked
    curl_easy_setopt(easy, CURLOPT_RESOLVE, curl.pinned.get());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, curl.headers.get());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min<long>(remaining_ms(deadline), std::chrono::milliseconds(kConnectTime).count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remaining_ms(deadline));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
    const CURLcode code = curl_easy_perform(easy);
    // take_body stops a full transfer by returning a short count, which curl reports as a write
    // error; with capped set, that is a success.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.capped)) {
      return std::unexpected(FetchFailure::failed);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (status >= 300 && status < 400 && location != nullptr) {
      // The string belongs to the curl handle, which is destroyed at the end of this pass, so it
      // is copied into url first.
      url = location;
      continue;
    }
    char* type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    // Any other status ends up here too, including 404 or a redirect that names no target, so the
    // caller has to look at the status itself.
    FetchedPage page{.status = status, .body = std::move(transfer.body)};
    // A missing type, or one with other characters, leaves the field at its default.
    if (type != nullptr && is_visible_ascii(type)) page.content_type = type;
    return page;
  }
  return std::unexpected(FetchFailure::failed);
}

}  // namespace quelto
