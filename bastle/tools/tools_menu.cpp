/*
 * Answers the tools menu from the first source that works: the cached remote text, a new request,
 * then the built-in text. The cache holds the raw text, which is parsed again on each hit, and the
 * host's own entries are filtered out only when answering.
 */
#include "bastle/tools/tools_menu.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "bastle/tools/tools_manifest.h"
#include "http_fetch/http_fetch.h"

namespace bastle {

namespace {

using namespace std::chrono_literals;

// In seconds, as unix_now_secs counts.
constexpr std::uint64_t kFreshFor = 300;
constexpr std::size_t kToolsManifestLimit = 512 * 1024;

// The last accepted remote text, never held across a request.
struct ToolsCache {
  std::mutex mutex;
  std::uint64_t fetched_at = 0;
  std::optional<std::string> text;
};

ToolsCache& cache() {
  static ToolsCache instance;
  return instance;
}

// The cached manifest while it is fresh (only texts that read are ever cached).
std::optional<ToolsManifest> fresh_cached() {
  ToolsCache& slot = cache();
  std::lock_guard lock(slot.mutex);
  const std::uint64_t now = unix_now_secs();
  // A text fetched at 1000 is fresh at 1299 and stale at 1300. If the clock was set back, the age
  // counts as 0, as the unsigned subtraction would wrap round.
  if (!slot.text || (slot.fetched_at > now ? 0 : now - slot.fetched_at) >= kFreshFor) return std::nullopt;
  return parse_tools_manifest(*slot.text);
}

std::optional<ToolsManifest> fetch_remote(const std::string& url) {
  auto reply = quelto::http_get(url, {.total = 10s, .max_body = kToolsManifestLimit});
  if (!reply) return std::nullopt;
  auto manifest = parse_tools_manifest(reply->body);
  if (!manifest) return std::nullopt;
  ToolsCache& slot = cache();
  // Locked only after the request and the parse, so a slow server does not block other callers.
  // Two of them may fetch at once; the later store wins. A failed fetch leaves the slot as it was.
  std::lock_guard lock(slot.mutex);
  slot.fetched_at = unix_now_secs();
  slot.text = std::move(reply->body);
  return manifest;
}

}  // namespace

nlohmann::json get_tools_manifest(const BastleParams* params, std::string_view builtin) {
  // Null parameters give an empty address and an empty slug: no request is made and no entry is
  // removed for its slug.
  const std::string url = params != nullptr ? params->tools_url : std::string();
  std::optional<ToolsManifest> manifest;
  if (!url.empty()) {
    manifest = fresh_cached();
    if (!manifest) manifest = fetch_remote(url);
  }
  const char* source = "remote";
  if (!manifest) {
    manifest = parse_tools_manifest(builtin);
    source = "builtin";
    if (!manifest) {
      std::fputs("assets/tools.json 必须是合法清单\n", stderr);
      std::abort();
    }
  }
  const std::string slug = params != nullptr ? params->app_slug : std::string();
  return {{"menu", menu_json(remove_own_tool_entries(manifest->menu, slug))},
          {"source", source},
          {"success", true}};
}

}  // namespace bastle
