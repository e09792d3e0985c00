/*
 * Dispatches an option such as "--diff" to its one-shot action and turns the outcome into a
 * process exit code. run_special_mode compares the option text in turn and either acts directly or
 * goes through a helper. Window modes first check for the browser runtime and answer 0 without
 * opening anything when that check fails. skips_startup_preparation is a separate table over the
 * same option names, so a new mode has to be considered in both places.
 */
#include "entry/special_modes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "config/verbatim_path.h"
#include "entry/exit_code.h"
#include "entry/startup_preparation.h"
#include "entry/usage.h"
#include "entry/welcome_start.h"
#include "i18n/i18n.h"
#include "registry/context_menu.h"
#include "registry/default_association.h"
#include "registry/reg_probe.h"
#include "registry/uninstall_cleanup.h"
#include "shell/own_windows/diff_window.h"
#include "shell/self_test/tab_smoke.h"
#include "shell/self_test/tab_smoke_events.h"
#include "webview_runtime/runtime_check.h"

namespace quelto {
namespace {

void print_line_to_stderr(std::string_view text) {
  const std::string line = std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The path when it names anything on disk; else the "does not exist" line.
bool reported_missing(const std::string& path) {
  // With an error code, exists() answers false when the lookup itself fails, so a path that cannot
  // be examined is also reported as missing.
  std::error_code error;
  if (std::filesystem::exists(path, error)) return false;
  print_line_to_stderr(tr("cli.fileNotExist", {{"path", path}}));
  return true;
}

std::filesystem::path canonical_or_given(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? std::filesystem::path(path) : simplify_verbatim_path(canonical);
}

int run_comparison(const std::vector<std::string>& arguments) {
  // The program name and the option count too: {"quelto", "--diff", "a.md"} has size 3 and gets
  // the usage line.
  if (arguments.size() < 4) {
    print_line_to_stderr(tr_plain("cli.diffUsage"));
    return 1;
  }
  // The || stops at the first missing path, so two missing files still print one line.
  if (reported_missing(arguments[2]) || reported_missing(arguments[3])) return 1;
  const std::filesystem::path left = canonical_or_given(arguments[2]);
  const std::filesystem::path right = canonical_or_given(arguments[3]);
  if (!check_webview2_runtime()) return 0;
  apply_configured_language();
  return exit_code_of(run_diff_window(left, right));
}

int run_uninstall_full() {
  const AppResult removed = uninstall_context_menu();
  // A failed menu removal ends here with its own exit code; neither the full cleanup nor the
  // success line runs after it.
  if (!removed) return exit_code_of(removed);
  uninstall_full_cleanup();
  fmt::print("{}\n", tr_plain("cli.uninstallCleaned"));
  return 0;
}

// A mode that opens a window runs only when the browser runtime is there.
template <typename Open>
int with_runtime(Open open) {
  if (!check_webview2_runtime()) return 0;
  return exit_code_of(open());
}

}  // namespace

bool skips_startup_preparation(std::string_view first_argument) {
  // Options not listed, among them "--settings", "--diff", "--reg-probe" and "--bind", answer
  // false, as does an unknown option.
  static constexpr std::array<std::string_view, 10> kWithout{
      "--install", "-i", "--uninstall", "-u", "--uninstall-full", "--help", "-h", "--feedback", "--unbind", "--tab-smoke"};
  return std::ranges::find(kWithout, first_argument) != kWithout.end();
}

int run_special_mode(const std::vector<std::string>& arguments) {
  // Needs at least two arguments; at() throws std::out_of_range otherwise.
  const std::string& option = arguments.at(1);
  if (option == "--install" || option == "-i") return exit_code_of(install_context_menu());
  if (option == "--uninstall" || option == "-u") return exit_code_of(uninstall_context_menu());
  if (option == "--uninstall-full") return run_uninstall_full();
  if (option == "--help" || option == "-h") {
    print_usage();
    return 0;
  }
  if (option == "--tab-smoke") {
    return with_runtime(
        [&] { return run_tab_smoke(smoke::smoke_view_count(arguments), smoke::smoke_auto_flag(arguments)); });
  }
  if (option == "--settings") {
    return with_runtime([] { return open_welcome_window(WelcomeMode::settings); });
  }
  if (option == "--feedback") {
    print_line_to_stderr(tr_plain("cli.feedbackOffline"));
    return 0;
  }
  if (option == "--diff") return run_comparison(arguments);
  if (option == "--reg-probe") {
    run_reg_probe();
    return 0;
  }
  if (option == "--bind") return exit_code_of(set_default_association());
  if (option == "--unbind") return exit_code_of(unset_default_association());
  // Same text as "--help", but exit code 1 tells a calling script that the option was not
  // recognised.
  print_usage();
  return 1;
}

}  // namespace quelto
