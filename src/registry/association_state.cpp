/*
 * Answers questions about the .md association by comparing registry values with what the program
 * would write. The checks build on one another: is_md_bound settles whether .md leads to the
 * program's ProgID, and the two association checks add the executable or the full set of values.
 */
#include "registry/association_state.h"

#include "app_icon/icon_locations.h"
#include "i18n/i18n.h"
#include "platform/registry.h"
#include "registry/association_keys.h"
#include "registry/registry_steps.h"

namespace quelto {
namespace keys = association_keys;
using platform::RegistryRoot;

bool is_md_bound() {
  // The user's choice is looked at first because it overrides the extension's default. If it names
  // "Typora.md", the answer is no even when the default is "Quelto"; without a choice, the default
  // decides.
  if (const auto choice = platform::read_text(RegistryRoot::current_user, keys::kUserChoice, "Progid")) {
    if (*choice != keys::kProgId) return false;
  }
  return reg_default_equals(keys::kExtension, keys::kProgId);
}

std::optional<std::string> read_open_command() {
  const auto command = platform::read_text(RegistryRoot::current_user, keys::kOpenCommand, "");
  if (!command) return std::nullopt;
  return exe_from_command(*command);
}

// Compares only the program paths, so an outdated icon or display name still counts as ours.
bool association_is_ours() {
  const auto bound = read_open_command();
  const auto exe = exe_path_text();
  return bound && exe && same_path_text(*bound, *exe) && is_md_bound();
}

// Stricter than association_is_ours: the whole command text must match. The display name is
// translated, so after a change of language this is false until the association is written again.
bool association_is_current() {
  const auto exe = exe_path_text();
  return exe && is_md_bound() && reg_default_equals(keys::kOpenCommand, open_command_text(*exe)) &&
         reg_default_equals(keys::kProgIdKey, tr_plain("native.markdownFile")) &&
         reg_default_equals(keys::kDefaultIcon, registry_icon_location());
}

// Looks only for the verb's key, not at its command or icon.
bool context_menu_installed() { return platform::open_key(RegistryRoot::current_user, keys::kVerbKey).has_value(); }

}  // namespace quelto
