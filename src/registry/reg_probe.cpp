/*
 * Tries out registry access for the current user and prints each result as it comes, going on
 * after failures so that one run shows as much as it can. It reports the process token, reads the
 * .md default, writes and deletes a test value, then deletes a throwaway key, the FileExts key and
 * the ProgID. The deletions are real and nothing is put back, so a run leaves the user without the
 * program's .md association where they succeed.
 */
#include "registry/reg_probe.h"

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"
#include "registry/association_keys.h"
#include "registry/desktop_entry.h"
#include "registry/registry_steps.h"
#include "strings/ascii.h"
#include "strings/utf8.h"

namespace quelto {
namespace {
namespace keys = association_keys;
using platform::RegistryRoot;

constexpr std::string_view kProbeValue = "QueltoProbe";
constexpr std::string_view kProbeKey = "Software\\Classes\\QueltoProbeTmp";

void line(std::string_view text) { fmt::print(stderr, "{}\n", text); }

std::string shown(const platform::RegistryResult<std::string>& read) {
  if (read) return "Ok(" + debug_quoted(*read) + ")";
  return "Err(" + describe(read.error()) + ")";
}

std::string shown(const platform::RegistryResult<void>& done) {
  if (done) return "Ok(())";
  return "Err(" + describe(done.error()) + ")";
}

// Token details are a bonus: when whoami can't be run the report goes on without them.
void report_token() {
  const std::vector<std::string> argv{"whoami", "/groups"};
  const auto run = platform::run_and_capture(argv, std::chrono::seconds(10));
  if (!run) return;
  const std::string output = utf8_lossy(run->output);
  std::string_view rest = output;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view row = rest.substr(0, end);
    // whoami prints in the system's language, so the label is looked for in English and in
    // Chinese; with other languages no token line appears.
    if (row.find("Mandatory Label") != std::string_view::npos || row.find("强制标签") != std::string_view::npos) {
      line(fmt::format("token: {}", ascii_trimmed(row)));
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const bool restricted = output.find("RESTRICTED") != std::string::npos || output.find("限制") != std::string::npos;
  line(fmt::format("token restricted? {}", restricted));
}

// Opening for write may create the .md key, which then stays behind; the disposition tells which
// case it was. Without the key the remaining steps would have nothing to work on, so the function
// returns.
void probe_extension_writes() {
  const auto opened = platform::create_key(RegistryRoot::current_user, keys::kExtension);
  if (!opened) {
    line("open .md for write err: " + describe(opened.error()));
    return;
  }
  line(fmt::format("open .md ok (disposition {})", *opened == platform::KeyDisposition::created_new_key
                                                           ? "REG_CREATED_NEW_KEY"
                                                           : "REG_OPENED_EXISTING_KEY"));
  const RegistryRoot user = RegistryRoot::current_user;
  // The first four steps use a value name of their own and leave the default value alone. Reading
  // after the write and again after the delete shows whether a reported success really took
  // effect.
  line("  set probe value  = " + shown(platform::set_text(user, keys::kExtension, kProbeValue, "x")));
  line("  read back        = " + shown(platform::read_text(user, keys::kExtension, kProbeValue)));
  line("  delete probe val = " + shown(platform::delete_value(user, keys::kExtension, kProbeValue)));
  line("  read after delete= " + shown(platform::read_text(user, keys::kExtension, kProbeValue)));
  // From here on the real association is affected: this removes the handler .md names.
  line("  delete default   = " + shown(platform::delete_value(user, keys::kExtension, "")));
  line("  default after    = " + shown(platform::read_text(user, keys::kExtension, "")));
}

}  // namespace

void run_reg_probe() {
  line(fmt::format("--- reg probe: prog_id={}", keys::kProgId));
  report_token();
  // Has to come before the write probe, which deletes the very value shown here.
  line("read Software\\Classes\\.md default = " + shown(platform::read_text(RegistryRoot::current_user, keys::kExtension, "")));
  probe_extension_writes();
  (void)platform::create_key(RegistryRoot::current_user, kProbeKey);
  // The key was created just above, so this shows whether deleting a tree works at all, apart from
  // the state of the two real keys below.
  line("delete_tree Classes\\QueltoProbeTmp = " + shown(platform::delete_tree(RegistryRoot::current_user, kProbeKey)));
  line("delete_tree FileExts\\.md = " + shown(platform::delete_tree(RegistryRoot::current_user, keys::kFileExts)));
  line("delete_tree Classes\\Quelto = " + shown(platform::delete_tree(RegistryRoot::current_user, keys::kProgIdKey)));
  // Runs last so that the desktop files follow the registry as the deletions left it.
  announce_association_change();
}

}  // namespace quelto
