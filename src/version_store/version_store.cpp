#include "version_store/version_store.h"

#include <cstdio>

#include "crypto/sha256.h"
#include "util/unix_time.h"
#include "version_store/history_db.h"
#include "version_store/line_counts.h"
#include "version_store/version_queries.h"

namespace quelto {

void log_history_error(const HistoryError& error) {
  std::fputs(("[history] " + error.text + "\n").c_str(), stderr);
}

VersionStore& history_store() {
  // A function-local static: exactly one open per process, later callers wait for it.
  static VersionStore* const store = [] {
    auto db = open_history_db(history_db_path());
    if (!db) {
      std::fputs(history_unavailable_line(db.error()).c_str(), stderr);
      return new VersionStore();
    }
    return new VersionStore(std::move(*db));
  }();
  return *store;  // never destroyed: recordings may still run while the process ends
}

bool history_within_interval(std::optional<std::int64_t> latest_epoch, std::uint32_t interval_secs, std::int64_t now) {
  return interval_secs != 0 && latest_epoch && now - *latest_epoch < static_cast<std::int64_t>(interval_secs);
}

std::expected<void, HistoryError> record_version(VersionStore& store, std::string_view key, std::string_view content,
                                                 std::string_view tag, std::uint32_t interval_secs) {
  const std::string hash = sha256_hex(content);
  // The newest version already holds this content, or is too recent.
  const auto skip = [&](const std::optional<LatestVersion>& latest) {
    return latest && (latest->hash == hash || history_within_interval(latest->epoch, interval_secs, now_unix_secs()));
  };
  for (;;) {
    std::optional<LatestVersion> planned;
    std::optional<std::string> base;
    {
      auto held = store.hold();
      if (!held) return {};
      auto latest = history_latest_version(*held.db(), key);
      if (!latest) return std::unexpected(std::move(latest.error()));
      if (skip(*latest)) return {};
      planned = std::move(*latest);
      if (planned) {
        auto blob = history_blob_get(*held.db(), planned->hash);
        if (!blob) return std::unexpected(std::move(blob.error()));
        base = std::move(*blob);
      }
    }
    // The diff runs unlocked: other recordings of this process go on meanwhile.
    const auto counts = line_counts(base.value_or(std::string()), content);
    auto held = store.hold();
    if (!held) return {};
    auto latest = history_latest_version(*held.db(), key);
    if (!latest) return std::unexpected(std::move(latest.error()));
    if (skip(*latest)) return {};
    const bool same_base = *latest ? planned && (*latest)->hash == planned->hash : !planned;
    if (!same_base) continue;  // another version came in between: count against that one
    return history_add_version(*held.db(), key, hash, content, tag, counts);
  }
}

}  // namespace quelto
