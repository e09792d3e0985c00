#include "entry/startup_preparation.h"

#include <fmt/format.h>

#include "config/config_file.h"
#include "config/paths.h"
#include "debug_log/debug_log.h"
#include "entry/entry_operations.h"
#include "i18n/i18n.h"
#include "util/atomic_write.h"

namespace quelto {
namespace {

void repair_association(const EntryOperations& operations) {
  if (!operations.is_md_bound || !operations.association_is_current || !operations.set_default_association) return;
  if (!operations.is_md_bound() || operations.association_is_current()) return;
  if (const AppResult repaired = operations.set_default_association(); !repaired) {
    const std::string line = "[registry] 启动自愈重写绑定失败: " + repaired.error();
    fmt::print(stderr, "{}\n", line);
    debug_log(line);
  }
}

}  // namespace

void apply_configured_language() {
  const AppConfig config = load_config();
  set_language(resolve_language(config.language));
}

void run_startup_preparation() {
  // Writers killed between write and rename leave their temporary files; nothing else removes them.
  for (const auto& folder : {config_dir(), local_data_dir(), live_dir()}) remove_stale_temp_files(folder);
  const EntryOperations& operations = entry_operations();
  if (operations.migrate_packaged_data) operations.migrate_packaged_data();
  if (operations.ensure_shell_icon_and_sync) operations.ensure_shell_icon_and_sync();
  apply_configured_language();
  repair_association(operations);
}

}  // namespace quelto
