/*
 * Shared groundwork for code that changes the association: taking a program path out of a command,
 * comparing paths, checking the process's integrity level and deleting keys under the current
 * user. Failures travel as text in RegistryOutcome, and an outcome without an error means done.
 * Tree deletion tries the single call first and falls back to a recursive walk.
 */
#include "registry/registry_steps.h"

#include <fmt/format.h>

#include "debug_log/debug_log.h"
#include "i18n/i18n.h"
#include "json/messages.h"
#include "platform/identity.h"
#include "platform/process.h"
#include "registry/association_keys.h"
#include "strings/ascii.h"
#include "strings/unicode_case.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

using platform::RegistryRoot;


void print_error_line(std::string_view line) { fmt::print(stderr, "{}\n", line); }

}  // namespace

std::string describe(const platform::RegistryError& error) { return error.describe(); }

std::optional<std::string> exe_from_command(std::string_view command) {
  command = ascii_trimmed(command);
  if (command.empty()) return std::nullopt;
  // A quoted command may hold blanks in its path: "C:\a b\q.exe" "%1" gives C:\a b\q.exe. The same
  // path without quotes is cut at the first blank and gives C:\a.
  if (command.front() == '"') {
    const std::size_t close = command.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(command.substr(1, close - 1));
  }
  std::size_t end = 0;
  while (end < command.size() && !is_ascii_space(command[end])) ++end;
  return std::string(command.substr(0, end));
}

// Used for comparing, not for opening files: C:/Apps/Q.exe and c:\apps\q.EXE both become
// c:\apps\q.exe, and bytes that aren't valid UTF-8 are replaced.
std::string normalize_path_for_compare(std::string_view path) {
  std::string text = utf8_lossy(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return unicode_lower(text);
}

bool same_path_text(std::string_view a, std::string_view b) {
  return normalize_path_for_compare(a) == normalize_path_for_compare(b);
}

// A key or value that is missing or can't be read counts as not equal.
bool reg_default_equals(std::string_view key, std::string_view expected) {
  const auto value = platform::read_text(RegistryRoot::current_user, key, "");
  return value && *value == expected;
}

std::expected<std::string, std::string> exe_path_text() {
  std::string text = platform::own_exe_path().string();
  if (text.empty() || !is_valid_utf8(text)) return std::unexpected("无效的可执行文件路径");
  return text;
}

std::string open_command_text(std::string_view exe) { return fmt::format("\"{}\" \"%1\"", exe); }

std::string debug_quoted(std::string_view text) { return json::quote_for_message(text); }

RegistryOutcome refuse_low_integrity() {
  const auto rid = platform::process_integrity_rid();
  if (!rid || *rid >= platform::kMediumIntegrityRid) return {};
  // The level is read again just for the message, which says "unknown" if that second read fails;
  // the refusal itself rests on the first.
  const auto again = platform::process_integrity_rid();
  const std::string rid_text = again ? fmt::format("0x{:X}", *again) : "unknown";
  const std::string line = "[registry] 拒绝写入：进程完整性级别 RID=" + rid_text;
  print_error_line(line);
  debug_log(line + "（受限沙箱）");
  return std::unexpected(tr_plain("registry.restrictedProcess"));
}

// Works depth first, so a key's children are gone before its own turn. The names are collected
// before the first deletion, which keeps the walk from being disturbed by its own changes.
RegistryOutcome delete_key_recursive(std::string_view key) {
  const auto subkeys = platform::subkey_names(RegistryRoot::current_user, key);
  if (!subkeys) {
    if (subkeys.error().code == platform::kRegNotFound) return {};
    return std::unexpected(describe(subkeys.error()));
  }
  RegistryOutcome first_failure;
  for (const std::string& name : *subkeys) {
    RegistryOutcome removed = delete_key_recursive(std::string(key) + "\\" + name);
    // Siblings are still tried after a failure, and the first error is the one kept.
    if (!removed && first_failure) first_failure = std::move(removed);
  }
  // A key directly below the root, such as "Software", isn't deleted itself. This spares the key
  // alone: its subkeys have been through the loop by now.
  if (key.find('\\') == std::string_view::npos) return first_failure;
  // If the key itself can't be deleted, that error replaces the one from its children.
  if (auto deleted = platform::delete_key(RegistryRoot::current_user, key); !deleted) {
    return std::unexpected(describe(deleted.error()));
  }
  return first_failure;
}

RegistryOutcome delete_key_tree(std::string_view key) {
  const auto deleted = platform::delete_tree(RegistryRoot::current_user, key);
  if (deleted) return {};
  print_error_line(fmt::format("[registry] RegDeleteTreeW({}) 失败: {} → 退回逐层删除", key, describe(deleted.error())));
  return delete_key_recursive(key);
}

RegistryOutcome clear_user_choice() {
  // Checking first avoids the failure message delete_key_tree could print for a key that isn't
  // there; a key that can't be opened is also taken as nothing to do.
  if (!platform::open_key(RegistryRoot::current_user, association_keys::kUserChoice)) return {};
  return delete_key_tree(association_keys::kUserChoice);
}

void log_step(std::string_view label, const RegistryOutcome& outcome) {
  if (outcome) return;
  const std::string line = fmt::format("[registry] {} 失败: {}", label, outcome.error());
  print_error_line(line);
  debug_log(line);
}

}  // namespace quelto
