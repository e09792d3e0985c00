// Restoring a version: the plan (what to record and against which base) is made under the store's
// lock, the line counts are computed with it released, and the commit re-checks the plan under the
// lock before it records the safety version, writes the file and records the restored version.
#include "crypto/sha256.h"
#include "server/history/version_jobs.h"
#include "util/atomic_write.h"
#include "util/file_read.h"
#include "version_store/history_key.h"
#include "version_store/line_counts.h"

namespace quelto {
namespace {

TempFileCounter restore_temp_files;

std::string with_cause(std::string message, const HistoryError& cause) { return caused(std::move(message), cause.text).text; }

// The document as it is now: its bytes, or nothing when it does not exist.
using CurrentFile = std::optional<std::string>;

std::expected<CurrentFile, std::string> read_current(const std::filesystem::path& file) {
  auto bytes = read_whole_file(file);
  if (bytes) return std::move(*bytes);
  if (bytes.error() == std::errc::no_such_file_or_directory) return CurrentFile();
  return std::unexpected("读取当前文件失败：" + bytes.error().message());
}

struct RestorePlan {
  std::string content;                   // the version being restored
  CurrentFile current;                   // the file before the restore
  std::optional<LatestVersion> latest;   // the newest version when the plan was made
  bool safety = false;                   // the current content needs a safety version first
  std::optional<std::string> latest_content;  // the newest version's content, when a count needs it
};

std::expected<RestorePlan, std::string> make_plan(SqliteDb& db, const HistoryWriteTarget& target, std::int64_t id) {
  RestorePlan plan;
  auto content = history_version_content(db, id);
  if (!content) return std::unexpected(with_cause("读取历史版本失败", content.error()));
  if (!*content) return std::unexpected(std::string("未找到指定历史版本"));
  plan.content = std::move(**content);
  auto current = read_current(target.file);
  if (!current) return std::unexpected(std::move(current.error()));
  plan.current = std::move(*current);
  auto latest = history_latest_version(db, target.key);
  if (!latest) return std::unexpected(with_cause("读取历史库失败", latest.error()));
  plan.latest = std::move(*latest);
  plan.safety = plan.current && !(plan.latest && plan.latest->hash == sha256_hex(*plan.current));
  // The safety version counts against the newest; without a safety version or a file, so does the
  // restored one.
  if (plan.latest && (plan.safety || !plan.current)) {
    auto blob = history_blob_get(db, plan.latest->hash);
    if (!blob) return std::unexpected(std::move(blob.error().text));
    plan.latest_content = std::move(*blob);
  }
  return plan;
}

struct PlannedCounts {
  std::optional<LineCounts> safety;
  std::optional<LineCounts> restore;
};

PlannedCounts count_lines(const RestorePlan& plan) {
  PlannedCounts counts;
  const std::string_view latest = plan.latest_content ? std::string_view(*plan.latest_content) : std::string_view();
  if (plan.safety) counts.safety = line_counts(latest, *plan.current);
  counts.restore = line_counts(plan.current ? std::string_view(*plan.current) : latest, plan.content);
  return counts;
}

// The plan still holds when neither the file nor the newest version changed since it was made.
std::expected<bool, std::string> plan_holds(SqliteDb& db, const HistoryWriteTarget& target, const RestorePlan& plan) {
  auto current = read_current(target.file);
  if (!current) return std::unexpected(std::move(current.error()));
  auto latest = history_latest_version(db, target.key);
  if (!latest) return std::unexpected(with_cause("读取历史库失败", latest.error()));
  return *current == plan.current && *latest == plan.latest;
}

std::expected<void, std::string> write_document(const std::filesystem::path& file, std::string_view content) {
  if (auto written = replace_document(file, content, restore_temp_files); !written) {
    return std::unexpected("写入文件失败：" + written.error());
  }
  return {};
}

std::expected<void, std::string> commit(SqliteDb& db, const HistoryWriteTarget& target, const RestorePlan& plan,
                                        const PlannedCounts& counts) {
  if (plan.safety) {
    auto saved = history_add_version(db, target.key, sha256_hex(*plan.current), *plan.current,
                                     "quelto-restore-safety", counts.safety);
    if (!saved) return std::unexpected(with_cause("记录还原前抢救版本失败，已中止还原", saved.error()));
  }
  if (auto written = write_document(target.file, plan.content); !written) return written;
  auto recorded = history_add_version(db, target.key, sha256_hex(plan.content), plan.content, "quelto-restore",
                                      counts.restore);
  if (!recorded) return std::unexpected(with_cause("记录还原版本失败（文件已还原）", recorded.error()));
  return {};
}

}  // namespace

std::expected<void, std::string> history_restore_job(VersionStore& store, const std::filesystem::path& document,
                                                     std::int64_t id) {
  const auto target = history_write_target(document);
  if (!target) return std::unexpected("无法解析文件路径：" + target.error().message());
  for (;;) {
    std::expected<RestorePlan, std::string> plan;
    {
      auto held = store.hold();
      if (!held) return std::unexpected(std::string("历史数据库不可用，无法还原"));
      plan = make_plan(*held.db(), *target, id);
      if (!plan) return std::unexpected(std::move(plan.error()));
    }
    const auto counts = count_lines(*plan);
    auto held = store.hold();
    if (!held) return std::unexpected(std::string("历史数据库不可用，无法还原"));
    auto holds = plan_holds(*held.db(), *target, *plan);
    if (!holds) return std::unexpected(std::move(holds.error()));
    if (*holds) return commit(*held.db(), *target, *plan, counts);
    // The file or the history changed while counting: plan again from what is there now.
  }
}

}  // namespace quelto
