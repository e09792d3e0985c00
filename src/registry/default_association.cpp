/*
 * Binds .md to the program under the current user's classes and takes the binding away again.
 * Binding first stores the handler .md named before in the configuration, clears the user's own
 * choice for .md, writes the ProgID with its icon and open command, brings the desktop in line and
 * then reads the registry back to decide the answer. Unbinding uses that stored handler, deletes
 * the ProgID and gathers what failed into one message. The configuration's md_backup is the state
 * that links the two, so it has to be saved before .md is overwritten.
 */
#include "registry/default_association.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "app_icon/icon_locations.h"
#include "config/config_file.h"
#include "config/config_transaction.h"
#include "debug_log/debug_log.h"
#include "i18n/i18n.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "registry/association_keys.h"
#include "registry/association_state.h"
#include "registry/desktop_entry.h"

namespace quelto {
namespace {
namespace keys = association_keys;
using platform::RegistryRoot;

// A missing key, a missing value and a failed read all come back as empty text, so callers treat
// each of them as "no handler".
std::string extension_default() {
  return platform::read_text(RegistryRoot::current_user, keys::kExtension, "").value_or("");
}

// The handler .md named before the bind, kept so that an unbind can give .md back to it; a class
// the classes root no longer knows is forgotten.
RegistryOutcome remember_previous_handler() {
  const std::string previous = extension_default();
  // Nothing is saved when .md already names this program: a second bind would otherwise replace
  // the real previous handler with the program's own ProgID. An empty default also leaves the
  // stored backup as it was.
  if (previous.empty() || previous == keys::kProgId) return {};
  const bool known = platform::open_key(RegistryRoot::classes_root, previous).has_value();
  return update_config([&](AppConfig& config) { config.md_backup = known ? previous : std::string(); });
}

// Sets the key's default value, the one with the empty name. The key is created first, or opened
// when it exists, so the write has somewhere to go.
RegistryOutcome write_default(std::string_view key, std::string_view text) {
  if (auto created = platform::create_key(RegistryRoot::current_user, key); !created) {
    return std::unexpected(describe(created.error()));
  }
  if (auto set = platform::set_text(RegistryRoot::current_user, key, "", text); !set) {
    return std::unexpected(describe(set.error()));
  }
  return {};
}

// Writes stop at the first failure and earlier ones stay in place; .md is pointed at the ProgID
// before the ProgID's own keys are filled. A caller therefore can't take a failure to mean that
// nothing changed.
RegistryOutcome write_association(const std::string& exe) {
  const std::string prog_key(keys::kProgIdKey);
  const std::array<std::pair<std::string, std::string>, 6> writes{{
      {std::string(keys::kExtension), std::string(keys::kProgId)},
      {prog_key, tr_plain("native.markdownFile")},
      {std::string(keys::kDefaultIcon), registry_icon_location()},
      {prog_key + "\\shell", "open"},
      {prog_key + "\\shell\\open", tr_plain("native.openWithQuelto")},
      {std::string(keys::kOpenCommand), open_command_text(exe)},
  }};
  for (const auto& [key, text] : writes) {
    if (auto written = write_default(key, text); !written) return written;
  }
  return {};
}

// A bind that wrote everything can still be undone by security software or a policy: read it back.
RegistryOutcome verify_binding(const std::string& exe) {
  // The three checks go from coarse to fine, so that the user gets the most exact message: .md
  // names another class, the command can't be read, or the command starts another program.
  if (!is_md_bound()) {
    debug_log("[registry] set_default 校验失败：Software\\Classes\\.md 未指向本版 ProgID");
    return std::unexpected(tr("registry.mdNotPointed", {{"prog", std::string(keys::kProgId)}}));
  }
  const auto bound = read_open_command();
  if (!bound) {
    debug_log("[registry] set_default 校验失败：ProgID 的 open command 读不到");
    return std::unexpected(tr_plain("registry.commandUnreadable"));
  }
  if (association_is_ours()) {
    fmt::print("{}\n", tr_plain("cli.autoBound"));
    return {};
  }
  debug_log(fmt::format("[registry] set_default 校验失败：绑定指向 {}，本 exe {}", debug_quoted(*bound), debug_quoted(exe)));
  return std::unexpected(tr("registry.boundElsewhere", {{"path", *bound}}));
}

// Puts back the handler remembered by the bind, or clears .md when there is none.
void give_extension_back(const std::string& backup) {
  // An absent .md key has nothing to restore, and leaving here keeps the unbind from working on a
  // key that isn't there.
  if (!platform::open_key(RegistryRoot::current_user, keys::kExtension)) return;
  // A backup equal to the program's own ProgID counts as none, since putting it back would point
  // .md at the class the unbind is about to delete.
  if (!backup.empty() && backup != keys::kProgId) {
    const auto restored = platform::set_text(RegistryRoot::current_user, keys::kExtension, "", backup);
    log_step("恢复 .md 备份值", restored ? RegistryOutcome{} : std::unexpected(describe(restored.error())));
  } else {
    const auto cleared = platform::delete_value(RegistryRoot::current_user, keys::kExtension, "");
    log_step("清 .md 默认值", cleared ? RegistryOutcome{} : std::unexpected(describe(cleared.error())));
  }
}

}  // namespace

RegistryOutcome set_default_association() {
  // A binding that is already current returns before the integrity check and before anything is
  // written, so repeated calls leave the registry and the backup alone.
  if (association_is_current()) {
    fmt::print("{}\n", tr_plain("cli.autoBound"));
    return {};
  }
  if (auto refused = refuse_low_integrity(); !refused) return refused;
  if (auto remembered = remember_previous_handler(); !remembered) return remembered;
  const auto exe = exe_path_text();
  if (!exe) return std::unexpected(exe.error());
  // Failures to clear UserChoice or FileExts are printed but don't stop the bind; the outcome
  // rests on the writes and on reading them back.
  if (auto cleared = clear_user_choice(); !cleared) {
    fmt::print(stderr, "[registry] 清 UserChoice 失败: {}\n", cleared.error());
  }
  if (auto deleted = platform::delete_tree(RegistryRoot::current_user, keys::kFileExts); !deleted) {
    fmt::print(stderr, "[registry] 清 FileExts\\.md 失败（继续写 Classes）: {}\n", describe(deleted.error()));
  }
  // The result is held back until the desktop has been told, because a write that failed halfway
  // may still have changed the association.
  const RegistryOutcome written = write_association(*exe);
  announce_association_change();
  if (!written) return written;
  return verify_binding(*exe);
}

RegistryOutcome unset_default_association() {
  if (auto refused = refuse_low_integrity(); !refused) return refused;
  const std::string backup = load_md_backup();
  const std::string current = extension_default();
  const std::string fields = fmt::format("prog_id={} current_val={} backup={}", debug_quoted(keys::kProgId),
                                         debug_quoted(current), debug_quoted(backup));
  debug_log("[registry] unbind: " + fields);
  const std::string exe = platform::own_exe_path().string();
  fmt::print(stderr, "[registry] unbind: user={} exe={} {}\n",
             debug_quoted(platform::env_value("USERNAME").value_or("")), debug_quoted(exe), fields);
  // .md is given back only while it still names this program; a handler chosen since the bind is
  // left in place.
  if (current == keys::kProgId) give_extension_back(backup);

  std::vector<std::string> problems;
  if (auto cleared = clear_user_choice(); !cleared) problems.push_back("UserChoice: " + cleared.error());
  // A failure here is logged but kept out of the problems, so the unbind can still report success.
  if (auto removed = delete_key_tree(keys::kFileExts); !removed) {
    const std::string line = "[registry] 删 FileExts\\.md 失败（不影响默认关联）: " + removed.error();
    fmt::print(stderr, "{}\n", line);
    debug_log(line);
  }
  if (auto removed = delete_key_tree(keys::kProgIdKey); !removed) {
    problems.push_back(fmt::format("{}: {}", keys::kProgIdKey, removed.error()));
  }
  announce_association_change();
  // Reads .md afresh instead of trusting the steps above, which also catches a failed restore that
  // was merely logged.
  if (extension_default() == keys::kProgId) problems.push_back(fmt::format("Software\\Classes\\.md 仍指向 {}", keys::kProgId));
  if (problems.empty()) {
    fmt::print("{}\n", tr_plain("serverMsg.defaultRemoved"));
    return {};
  }
  std::string joined;
  for (const std::string& problem : problems) joined += (joined.empty() ? "" : "; ") + problem;
  debug_log("[registry] unbind 未完全生效: " + joined);
  return std::unexpected(tr("registry.unbindIncomplete", {{"msg", joined}}));
}

}  // namespace quelto
