/*
 * Builds one table of callable operations that joins migration, registry, session and window code.
 * The table is created on first use, and later calls return the same object. Entries are plain
 * functions where the signature fits, and small lambdas adapt the others. The welcome window draws
 * its services from this same table, but only when its entry is called.
 */
#include "entry/entry_operations.h"

#include <fmt/format.h>

#include "config/config_file.h"
#include "migration/packaged_migration.h"
#include "migration/shell_icon_startup.h"
#include "registry/association_state.h"
#include "registry/context_menu.h"
#include "registry/default_association.h"
#include "registry/reg_probe.h"
#include "registry/uninstall_cleanup.h"
#include "session/session_file.h"
#include "shell/own_windows/diff_window.h"
#include "shell/run/startup_failure.h"
#include "shell/self_test/tab_smoke.h"
#include "shell/self_test/tab_smoke_events.h"
#include "shell/own_windows/welcome_window.h"

namespace quelto {

namespace {

// Call this only once the table exists. It asks entry_operations for the table, and doing so while
// the static object is being built would re-enter its initialization; the lambda that calls it
// runs later.
WelcomeServices welcome_services() {
  const EntryOperations& operations = entry_operations();
  // The tabs_enabled callback calls load_config each time, rather than keeping a value from when
  // the services were built.
  return {.association = current_association_view,
          .actions = {.set_default = operations.set_default_association,
                      .unset_default = operations.unset_default_association},
          .tabs_enabled = [] { return load_config().ui.tabs_enabled.value_or(false); }};
}

StartTarget saved_session_or_blank() {
  auto session = load_session(session_path());
  if (!session) return {};
  return {.kind = StartTarget::Kind::session, .session = std::move(*session)};
}

}  // namespace

const EntryOperations& entry_operations() {
  // A function-local static is initialized once, even when threads race for the first call.
  static const EntryOperations operations{
      .migrate_packaged_data = migrate_packaged_data,
      .ensure_shell_icon_and_sync = ensure_shell_icon_and_sync,
      .is_md_bound = is_md_bound,
      .association_is_current = association_is_current,
      .set_default_association = set_default_association,
      .read_open_command = read_open_command,
      .association_is_ours = association_is_ours,
      .load_session = saved_session_or_blank,
      .install_context_menu = install_context_menu,
      .uninstall_context_menu = uninstall_context_menu,
      .uninstall_full_cleanup = uninstall_full_cleanup,
      .unset_default_association = unset_default_association,
      .reg_probe = [] -> AppResult {
        run_reg_probe();
        return {};
      },
      .tab_smoke = [](const std::vector<std::string>& arguments) -> AppResult {
        return run_tab_smoke(smoke::smoke_view_count(arguments), smoke::smoke_auto_flag(arguments));
      },
      .run_welcome_window = [](int mode) -> AppResult {
        // Only 1 selects the settings; 0 and any other number open the welcome mode.
        return run_welcome_window(mode == 1 ? WelcomeMode::settings : WelcomeMode::welcome, welcome_services());
      },
      .run_comparison_window = run_diff_window,
      .show_startup_failure = show_startup_failure,
  };
  return operations;
}

AppResult not_built_yet(std::string_view operation) {
  return std::unexpected(fmt::format("{} is not available in this build yet", operation));
}

}  // namespace quelto
