/*
 * Sends each line to standard error and then to a log file. The path is worked out once, at the
 * first call, and the file is opened and closed for every line, so earlier lines are already
 * written when the process is ended abruptly.
 */
#include "shell/self_test/tab_smoke_log.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/environment.h"
#include "platform/process.h"
#include "strings/utf8.h"

namespace quelto::smoke {
namespace fs = std::filesystem;

std::optional<fs::path> smoke_log_path(const fs::path& executable) {
  // A value that is not valid UTF-8 is passed over and the default place is used.
  if (const auto chosen = platform::env_value("QUELTO_TAB_SMOKE_LOG"); chosen && is_valid_utf8(*chosen)) return fs::path(*chosen);
  if (executable.empty()) return std::nullopt;
  const fs::path folder = executable.parent_path();
  if (!folder.has_parent_path() || !folder.parent_path().has_parent_path()) return std::nullopt;
  // For /a/b/c/program the folder is /a/b/c, so the log is /a/tmp/smoke-run.log.
  const fs::path above = folder.parent_path().parent_path();
  if (above == folder.parent_path()) return std::nullopt;  // already at the root
  return above / "tmp" / "smoke-run.log";
}

void smoke_log(std::string_view message) {
  fmt::print(stderr, "{}\n", message);
  static const std::optional<fs::path> path = smoke_log_path(platform::own_exe_path());
  if (!path) return;
  std::error_code ignored;
  fs::create_directories(path->parent_path(), ignored);
  std::ofstream(*path, std::ios::app) << message << '\n';
}

}  // namespace quelto::smoke
