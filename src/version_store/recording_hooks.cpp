/*
 * Records document versions for callers that get no result back. Each entry point supplies the
 * content, a tag and an interval, and all meet in one helper that derives the key, records through
 * the shared store and logs a failure.
 */
#include "version_store/recording_hooks.h"

#include "config/config_file.h"
#include "util/file_read.h"
#include "version_store/history_key.h"
#include "version_store/version_store.h"

namespace quelto {
namespace {

constexpr std::uint32_t kDefaultIntervalSecs = 180;

void record_logged(const std::filesystem::path& document, std::string_view content, std::string_view tag,
                   std::uint32_t interval_secs) {
  const auto key = history_key(document);
  // No message is needed here, since history_key has already logged the reason.
  if (!key) return;
  if (auto recorded = record_version(history_store(), *key, content, tag, interval_secs); !recorded) {
    log_history_error(recorded.error());
  }
}

}  // namespace

std::uint32_t history_interval() { return load_config().ui.history_interval_secs.value_or(kDefaultIntervalSecs); }

void record_version_tagged(const std::filesystem::path& document, std::string_view content, std::string_view tag) {
  record_logged(document, content, tag, history_interval());
}

void record_external_job(const std::filesystem::path& document, std::string_view tag) {
  if (auto content = read_whole_file(document)) record_version_tagged(document, *content, tag);
}

void record_close_version(const std::filesystem::path& document) {
  // Passes interval 0 in place of the configured one, so a recent version does not hold back the
  // closing one.
  if (auto content = read_whole_file(document)) record_logged(document, *content, "quelto-close", 0);
}

}  // namespace quelto
