/*
 * Brings on-disk data, language and the .md association up to date before a normal start, in a
 * fixed order. The steps return nothing to the caller, and a failed association repair is only
 * logged, so the start goes on.
 */
#include "entry/startup_preparation.h"

#include <fmt/format.h>

#include "config/config_file.h"
#include "config/paths.h"
#include "debug_log/debug_log.h"
#include "i18n/i18n.h"
#include "migration/packaged_migration.h"
#include "migration/shell_icon_startup.h"
#include "registry/association_state.h"
#include "registry/default_association.h"
#include "util/atomic_write.h"

namespace quelto {
namespace {

void repair_association() {
  // Acts only on a binding that exists but is out of date; an unbound .md is left unbound.
  if (!is_md_bound() || association_is_current()) return;
  if (const auto repaired = set_default_association(); !repaired) {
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
  migrate_packaged_data();
  ensure_shell_icon_and_sync();
  apply_configured_language();
  repair_association();
}

}  // namespace quelto
