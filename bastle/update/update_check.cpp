/*
 * Fetches the release manifest, compares it with the running version and records the outcome in
 * the host's state. The start-up task and the route share the fetch and differ in pacing: the task
 * skips when the last check is under a day old, while the route asks each time. Both stamp the
 * check time on success, so a route call also delays the next start-up check. A failed check
 * leaves the stored state alone.
 */
#include "bastle/update/update_check.h"

#include <fmt/format.h>

#include "http_fetch/http_fetch.h"
#include "json/json.h"
#include "update/versions.h"

namespace bastle {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kCheckInterval = 24 * 60 * 60;
// A manifest is a few hundred bytes; anything near this is not one.
constexpr std::size_t kUpdateManifestLimit = 256 * 1024;

struct LatestRelease {
  std::string version;
  std::string pro_version;
  std::string changelog;
  std::string sha256;
  std::string sha256_pro;
  std::string url;
};

constexpr auto describe(quelto::json::Tag<LatestRelease>) {
  namespace json = quelto::json;
  using R = LatestRelease;
  // Only `version` is marked required; offer_of handles an empty `pro_version` or `url` itself.
  return json::record<R>("LatestRelease", json::required("version", &R::version),
                         json::defaulted("pro_version", &R::pro_version), json::defaulted("changelog", &R::changelog),
                         json::defaulted("sha256", &R::sha256), json::defaulted("sha256_pro", &R::sha256_pro),
                         json::defaulted("url", &R::url))
      .object_only();
}

UpdateCheckResult offer_of(const BastleParams& params, const LatestRelease& release) {
  // An edition build follows `pro_version` and falls back to `version` when that is empty: "2.1"
  // and "" give "2.1". Other builds ignore `pro_version`.
  const std::string& latest =
      params.edition_release && !release.pro_version.empty() ? release.pro_version : release.version;
  return {.current_version = params.version,
          .latest_version = latest,
          .url = release.url.empty() ? params.website : release.url,
          .changelog = release.changelog,
          .setup_url = params.installer_url_fn(latest),
          .setup_sha256 = params.edition_release ? release.sha256_pro : release.sha256,
          .has_update = quelto::is_newer_version(params.version, latest)};
}

std::string check_failure_text(const quelto::HttpFailure& failure) {
  using Kind = quelto::HttpFailure::Kind;
  if (failure.kind == Kind::setup) return "HTTP 客户端构造失败: " + failure.text;
  if (failure.kind == Kind::request) return "请求失败: " + failure.text;
  // The same prefix is used for a manifest that does not decode, so the text after it tells the
  // two apart.
  return "响应解析失败: " + failure.text;  // an answer came, but its body was not read whole
}

}  // namespace

std::expected<UpdateCheckResult, std::string> fetch_update_manifest(const BastleParams& params) {
  // Returns before any request. With `has_update` false, both callers then clear an offer stored
  // earlier.
  if (params.is_store_fn()) {
    return UpdateCheckResult{.current_version = params.version, .latest_version = params.version};
  }
  // The status is not looked at: an error page fails as a manifest that does not read.
  auto reply = quelto::http_get(params.manifest_url, {.total = 10s, .max_body = kUpdateManifestLimit, .success_only = false});
  if (!reply) return std::unexpected(check_failure_text(reply.error()));
  auto release = quelto::json::decode_document<LatestRelease>(reply->body);
  if (!release) return std::unexpected("响应解析失败: " + release.error().text());
  return offer_of(params, *release);
}

void run_update_check_task(const BastleParams& params) {
  const std::uint64_t now = unix_now_secs();
  const std::uint64_t last = params.state_store.load().last_update_check_ts;
  // An age of 86399 s skips and 86400 s checks; a stored time of 0, meaning no check yet, is far
  // past the limit. A stored time ahead of the clock counts as age 0 and skips.
  if ((last > now ? 0 : now - last) < kCheckInterval) {
    fmt::print(stderr, "[update] 距上次检查不足 24h，跳过\n");
    return;
  }
  auto result = fetch_update_manifest(params);
  // The check time is not stamped on failure, so the next start tries again instead of waiting a
  // day.
  if (!result) {
    fmt::print(stderr, "[update] 检查失败: {}\n", result.error());
    return;
  }
  store_update_check(params.state_store, *result);
  if (result->has_update) {
    fmt::print(stderr, "[update] 发现新版本: {} → {}\n", result->current_version, result->latest_version);
  } else {
    fmt::print(stderr, "[update] 已是最新版本 {}\n", result->current_version);
  }
}

nlohmann::json check_update(const BastleParams& params) {
  auto result = fetch_update_manifest(params);
  // The error object carries `has_update` too, so a client can test that one key in either answer.
  if (!result) return {{"error", result.error()}, {"has_update", false}};
  if (result->has_update) {
    store_update_check(params.state_store, *result);
  } else {
    store_no_update(params.state_store);
  }
  return {{"changelog", result->changelog},       {"current_version", result->current_version},
          {"has_update", result->has_update},     {"latest_version", result->latest_version},
          {"setup_sha256", result->setup_sha256}, {"setup_url", result->setup_url},
          {"url", result->url}};
}

}  // namespace bastle
