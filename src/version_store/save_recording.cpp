#include "version_store/save_recording.h"

#include "crypto/sha256.h"
#include "util/unix_time.h"
#include "version_store/history_key.h"
#include "version_store/line_counts.h"
#include "version_store/recording_hooks.h"
#include "version_store/version_queries.h"
#include "version_store/version_store.h"

namespace quelto {
namespace {

struct Plan {
  std::optional<LatestVersion> latest;
  bool pre_save = false;
  std::string latest_content;  // the newest version's content; empty without one
};

// Nothing when there is nothing to record.
std::expected<std::optional<Plan>, HistoryError> make_plan(SqliteDb& db, std::string_view key,
                                                           const SavedDocument& save, const std::string& new_hash,
                                                           std::uint32_t interval) {
  auto latest = history_latest_version(db, key);
  if (!latest) return std::unexpected(std::move(latest.error()));
  Plan plan{.latest = std::move(*latest)};
  if (plan.latest && plan.latest->hash == new_hash) return std::nullopt;
  if (!save.force && history_within_interval(plan.latest ? std::optional(plan.latest->epoch) : std::nullopt, interval,
                                             now_unix_secs())) {
    return std::nullopt;
  }
  if (save.before) {
    const std::string old_hash = sha256_hex(*save.before);
    plan.pre_save = old_hash != new_hash && !(plan.latest && plan.latest->hash == old_hash);
  }
  if (plan.latest) {
    auto blob = history_blob_get(db, plan.latest->hash);
    if (!blob) return std::unexpected(std::move(blob.error()));
    plan.latest_content = std::move(*blob).value_or(std::string());
  }
  return plan;
}

std::expected<void, HistoryError> record(std::string_view key, const SavedDocument& save) {
  const std::uint32_t interval = history_interval();
  const std::string new_hash = sha256_hex(save.content);
  const std::string_view before = save.before ? std::string_view(*save.before) : std::string_view();
  for (;;) {
    std::optional<Plan> plan;
    {
      auto held = history_store().hold();
      if (!held) return {};
      auto made = make_plan(*held.db(), key, save, new_hash, interval);
      if (!made) return std::unexpected(std::move(made.error()));
      if (!*made) return {};
      plan = std::move(**made);
    }
    // The diffs run with the store unlocked, as every recording's does. Each version counts against
    // the one recorded before it: the edit against the pre-save version when there is one, else
    // against the newest, never against a file the history did not keep (an unrecorded save of the
    // same text left the file as it is now, and would count nothing).
    const auto pre_save_counts = plan->pre_save ? line_counts(plan->latest_content, before) : std::nullopt;
    const std::string_view edit_base = plan->pre_save ? before : std::string_view(plan->latest_content);
    const auto edit_counts = line_counts(edit_base, save.content);

    auto held = history_store().hold();
    if (!held) return {};
    auto latest = history_latest_version(*held.db(), key);
    if (!latest) return std::unexpected(std::move(latest.error()));
    if (*latest != plan->latest) continue;  // another version came in between: plan again
    if (plan->pre_save) {
      auto added = history_add_version(*held.db(), key, sha256_hex(before), before, "quelto-pre-save", pre_save_counts);
      if (!added) return added;
    }
    return history_add_version(*held.db(), key, new_hash, save.content, "quelto-edit", edit_counts);
  }
}

}  // namespace

void record_save_versions(const SavedDocument& save) {
  const auto key = history_key(save.document);
  if (!key) return;
  if (auto recorded = record(*key, save); !recorded) log_history_error(recorded.error());
}

}  // namespace quelto
