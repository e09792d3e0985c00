#pragma once
// The operations of other parts of the shell that the entry calls, in one list. An operation that is
// not built yet is empty: a start-up step is then skipped, and a mode or window answers through
// `not_built_yet`. Each part, once built, fills its entries in entry_operations.cpp.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "entry/app_result.h"
#include "shell/run/start_target.h"

namespace quelto {

struct EntryOperations {
  // Start-up preparation.
  std::function<void()> migrate_packaged_data;
  std::function<void()> ensure_shell_icon_and_sync;
  std::function<bool()> is_md_bound;
  std::function<bool()> association_is_current;
  std::function<AppResult()> set_default_association;
  // What the settings status shows of the association: the program its open command names, and
  // whether that is this very executable.
  std::function<std::optional<std::string>()> read_open_command;
  std::function<bool()> association_is_ours;
  // A start without a document: the saved session (kind session), or a blank start.
  std::function<StartTarget()> load_session;

  // Special modes and the windows they open.
  std::function<AppResult()> install_context_menu;
  std::function<AppResult()> uninstall_context_menu;
  std::function<void()> uninstall_full_cleanup;
  std::function<AppResult()> unset_default_association;
  std::function<AppResult()> reg_probe;
  std::function<AppResult(const std::vector<std::string>& arguments)> tab_smoke;
  std::function<AppResult(int mode)> run_welcome_window;  // 0 welcome, 1 settings
  std::function<AppResult(const std::filesystem::path& left, const std::filesystem::path& right)> run_comparison_window;

  // Shows an error that ended the start, before the process ends with code 1.
  std::function<void(const std::string& error)> show_startup_failure;
};

const EntryOperations& entry_operations();

// The answer of an operation that is not built yet: an error naming it.
AppResult not_built_yet(std::string_view operation);

}  // namespace quelto
