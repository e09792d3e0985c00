#include "config/config_transaction.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/atomic_write.h"
#include "config/config_file.h"
#include "config/config_lock.h"
#include "config/paths.h"

namespace quelto {
namespace {

// Guards no data: holding it means this thread runs the configuration transaction.
std::mutex config_mutex;

// Set while this thread runs the change of a transaction: that transaction's record, so a nested
// transaction changes it instead of loading its own copy that the enclosing save would overwrite.
thread_local AppConfig* in_config_transaction = nullptr;

class OpenRecordScope {
 public:
  explicit OpenRecordScope(AppConfig& record) { in_config_transaction = &record; }
  OpenRecordScope(const OpenRecordScope&) = delete;
  OpenRecordScope& operator=(const OpenRecordScope&) = delete;
  ~OpenRecordScope() { in_config_transaction = nullptr; }
};

// Load, change and save under both locks, which the caller holds.
std::expected<void, std::string> run_locked(const ConfigChange& change) {
  ConfigFileRead read = read_config_file();
  if (read.state == StateFileState::unreadable) return std::unexpected(read.problem);
  if (read.state == StateFileState::unparsable) {
    if (auto kept = keep_corrupt_copy(config_file_path(), read.content); !kept) return kept;
  }
  AppConfig& record = read.record;
  apply_line_break_default(record);
  {
    OpenRecordScope scope(record);
    change(record);
  }
  return save_config(record);
}

}  // namespace

std::expected<void, std::string> update_config(const ConfigChange& change) {
  if (in_config_transaction != nullptr) {
    change(*in_config_transaction);
    return {};
  }
  std::lock_guard hold(config_mutex);
  const std::optional<platform::LockFile> lock_file = lock_config_file();
  return run_locked(change);
}

void undismiss_engine(std::string_view engine_id) {
  (void)update_config([engine_id](AppConfig& config) {
    std::erase(config.ui.engine_prompt_dismissed, engine_id);
  });
}

}  // namespace quelto
