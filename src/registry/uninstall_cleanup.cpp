/*
 * Withdraws the program's claims on .md files from the registry, step by step. The user's default
 * and explicit choice are released first, each only if it still holds our ProgID, and then the
 * ProgID's own key is deleted. The later steps need the executable's path and name, because
 * entries filed under a bare file name may belong to another copy of the program. A registered
 * command that leads to a different, existing file is the sign of such a copy, and what it owns is
 * kept.
 */
#include "registry/uninstall_cleanup.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "config/config_file.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "registry/association_keys.h"
#include "registry/desktop_entry.h"
#include "registry/registry_steps.h"
#include "strings/ascii.h"
#include "strings/utf8.h"

namespace quelto {
namespace {
namespace fs = std::filesystem;
namespace keys = association_keys;
using platform::RegistryRoot;

constexpr RegistryRoot kRoots[] = {RegistryRoot::current_user, RegistryRoot::local_machine};

std::string applications_key(const std::string& exe_name) { return "Software\\Classes\\Applications\\" + exe_name; }
std::string applications_command(const std::string& exe_name) {
  return applications_key(exe_name) + "\\shell\\open\\command";
}
std::string app_paths_key(const std::string& exe_name) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exe_name;
}

// The command names an existing program file other than this executable.
bool names_other_installation(const std::string& command, const std::string& exe) {
  const auto program = exe_from_command(command);
  std::error_code error;
  // A command whose file is gone does not count, so leftovers of a deleted copy do not block the
  // cleanup. With the error code a failed lookup gives false instead of throwing.
  return program && !same_path_text(*program, exe) && fs::is_regular_file(*program, error);
}

// If another program has taken the extension since, its default stays and the backup is not used.
void release_extension_default(const std::string& backup) {
  const auto current = platform::read_text(RegistryRoot::current_user, keys::kExtension, "");
  if (!current || *current != keys::kProgId) return;
  // Restoring a backup equal to our ProgID would bind .md to the ProgID whose key is deleted next,
  // so it counts as no backup.
  if (backup.empty() || backup == keys::kProgId) {
    (void)platform::delete_value(RegistryRoot::current_user, keys::kExtension, "");
  } else {
    (void)platform::set_text(RegistryRoot::current_user, keys::kExtension, "", backup);
  }
}

void release_user_choice() {
  const auto choice = platform::read_text(RegistryRoot::current_user, keys::kUserChoice, "Progid");
  if (choice && *choice == keys::kProgId) (void)platform::delete_tree(RegistryRoot::current_user, keys::kUserChoice);
}

// One foreign command under either root is enough. The "Open with" list holds only file names, so
// two copies with the same name share an entry there.
bool other_installation_owns_entries(const std::string& exe, const std::string& exe_name) {
  std::vector<std::string> commands;
  for (const RegistryRoot root : kRoots) {
    for (const std::string& key : {applications_command(exe_name), app_paths_key(exe_name)}) {
      if (auto text = platform::read_text(root, key, "")) commands.push_back(std::move(*text));
    }
  }
  for (const std::string& command : commands) {
    if (names_other_installation(command, exe)) return true;
  }
  return false;
}

// Takes this executable out of the "Open with" list and its use order; a list left with only our
// entries goes as a whole.
void clean_open_with_list(const std::string& exe_name) {
  const std::string list = std::string(keys::kFileExts) + "\\OpenWithList";
  const auto names = platform::value_names(RegistryRoot::current_user, list);
  if (!names) return;
  const std::string order = platform::read_text(RegistryRoot::current_user, list, "MRUList").value_or("");
  std::string removed_letters;
  bool foreign = false;
  // Data that can't be read counts as foreign, which keeps the list.
  for (const std::string& name : *names) {
    if (name == "MRUList") continue;
    const auto data = platform::read_text(RegistryRoot::current_user, list, name);
    if (data && ascii_iequals(*data, exe_name)) {
      (void)platform::delete_value(RegistryRoot::current_user, list, name);
      if (!name.empty()) removed_letters += name.front();
    } else {
      foreign = true;
    }
  }
  if (removed_letters.empty()) return;
  std::string kept;
  // The order names entries by letter: with "cab" and entry "a" removed, "cb" is written back.
  for (const char letter : order) {
    if (removed_letters.find(letter) == std::string::npos) kept += letter;
  }
  (void)platform::set_text(RegistryRoot::current_user, list, "MRUList", kept);
  if (!foreign) (void)platform::delete_tree(RegistryRoot::current_user, list);
}

// Each root is judged by its own command, so one may be kept while the other goes. A key without a
// command is deleted.
void clean_applications_keys(const std::string& exe, const std::string& exe_name) {
  for (const RegistryRoot root : kRoots) {
    if (!platform::open_key(root, applications_key(exe_name))) continue;
    const auto command = platform::read_text(root, applications_command(exe_name), "");
    if (command && names_other_installation(*command, exe)) continue;
    (void)platform::delete_tree(root, applications_key(exe_name));
  }
}

}  // namespace

void uninstall_full_cleanup() {
  release_extension_default(load_md_backup());
  release_user_choice();
  (void)platform::delete_tree(RegistryRoot::current_user, keys::kProgIdKey);
  const std::string exe = platform::own_exe_path().string();
  const std::string exe_name = fs::path(exe).filename().string();
  // An empty name must not get through: applications_key would then end at the parent of all
  // programs' entries, and delete_tree would be aimed at that.
  if (!exe.empty() && !exe_name.empty() && is_valid_utf8(exe)) {
    for (const std::string& key :
         {std::string(keys::kFileExts) + "\\OpenWithProgids", std::string(keys::kExtension) + "\\OpenWithProgids"}) {
      (void)platform::delete_value(RegistryRoot::current_user, key, keys::kProgId);
    }
    if (!other_installation_owns_entries(exe, exe_name)) clean_open_with_list(exe_name);
    clean_applications_keys(exe, exe_name);
  }
  announce_association_change();
}

}  // namespace quelto
