#pragma once
// The shell's desktop operations (context-menu verb, .md association) as the settings routes reach
// them. The shell sits above the server, so it hands them over at start-up; an operation it has not
// handed over answers an error (an action) or "not there" (a status probe).
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace quelto {

using DesktopResult = std::expected<void, std::string>;

struct DesktopIntegration {
  std::function<DesktopResult()> install_context_menu;
  std::function<DesktopResult()> uninstall_context_menu;
  std::function<DesktopResult()> set_default_association;
  std::function<DesktopResult()> unset_default_association;
  std::function<bool()> is_md_bound;
  // The executable named by the open command of the program's file type.
  std::function<std::optional<std::string>()> read_open_command;
  std::function<bool()> association_is_ours;
};

// Called once before the server starts.
void set_desktop_integration(DesktopIntegration operations);
DesktopIntegration desktop_integration();

// Runs an action, or names it as missing from this build.
DesktopResult run_desktop_action(const std::function<DesktopResult()>& action, std::string_view name);

}  // namespace quelto
