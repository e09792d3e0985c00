/*
 * Adds the program's entry to the context menu of .md files and removes it again. Installing
 * writes one verb for the current user; removing also searches the classes root, under .md, the
 * class .md names and a fixed list of other programs' classes. Both refuse to run at low integrity
 * before touching the registry, and both announce the change once their registry work is over.
 */
#include "registry/context_menu.h"

#include <fmt/format.h>

#include <array>

#include "app_icon/icon_locations.h"
#include "i18n/i18n.h"
#include "platform/registry.h"
#include "registry/association_keys.h"
#include "registry/desktop_entry.h"

namespace quelto {
namespace {
namespace keys = association_keys;
using platform::RegistryRoot;

// Classes that other programs register for .md, whose menus may carry the entry too.
constexpr std::array<std::string_view, 5> kForeignProgIds{"mdfile", "MarkdownFile", "Markdown", "Typora.md",
                                                          "vscode.md"};

RegistryOutcome as_outcome(const platform::RegistryResult<void>& result) {
  if (result) return {};
  return std::unexpected(describe(result.error()));
}

// Stops at the first failure and returns its description; keys and values written before it stay
// in place.
RegistryOutcome write_verb(const std::string& exe) {
  const std::string verb(keys::kVerbKey);
  const std::string command = verb + "\\command";
  // Parents come before children: the shell key, the verb below it, then the verb's command.
  for (const std::string& key : {std::string(keys::kContextShell), verb, command}) {
    if (auto created = platform::create_key(RegistryRoot::current_user, key); !created) {
      return std::unexpected(describe(created.error()));
    }
  }
  // An empty value name addresses the key's default value.
  if (auto set = as_outcome(platform::set_text(RegistryRoot::current_user, verb, "", keys::kVerb)); !set) return set;
  if (auto set = as_outcome(platform::set_text(RegistryRoot::current_user, verb, "Icon", registry_icon_location())); !set) {
    return set;
  }
  return as_outcome(platform::set_text(RegistryRoot::current_user, command, "", open_command_text(exe)));
}

// Deletes "<shell>\quelto" of the root when the shell key has it.
bool remove_verb_below(RegistryRoot root, const std::string& shell) {
  // With the shell path ".md\shell" this gives ".md\shell\quelto".
  const std::string verb = shell + "\\" + std::string(keys::kVerb);
  // False tells the caller that this place had no entry, which decides the message printed at the
  // end.
  if (!platform::open_key(root, verb)) return false;
  (void)platform::delete_tree(root, verb);
  return true;
}

}  // namespace

RegistryOutcome install_context_menu() {
  if (auto refused = refuse_low_integrity(); !refused) return refused;
  const auto exe = exe_path_text();
  if (!exe) return std::unexpected(exe.error());
  // The result is held back until after the announcement, since a failed write may already have
  // changed some keys.
  const RegistryOutcome written = write_verb(*exe);
  announce_association_change();
  if (!written) return written;
  fmt::print("{}\n{}\n{}\n", tr_plain("cli.ctxMenuInstalled"), tr_plain("cli.ctxMenuInstalledHint"),
             tr_plain("cli.ctxMenuExplorerHint"));
  return {};
}

RegistryOutcome uninstall_context_menu() {
  if (auto refused = refuse_low_integrity(); !refused) return refused;
  bool found = false;
  if (remove_verb_below(RegistryRoot::current_user, std::string(keys::kContextShell))) {
    found = true;
    fmt::print("{}\n", tr_plain("cli.ctxMenuUninstalled"));
  }
  if (platform::open_key(RegistryRoot::classes_root, ".md")) {
    // The removal stands left of the ||, so it runs even when an entry was already found; the
    // other way round, it would be skipped.
    found = remove_verb_below(RegistryRoot::classes_root, ".md\\shell") || found;
    const auto prog_id = platform::read_text(RegistryRoot::classes_root, ".md", "");
    // An empty ProgID is passed over, as it would give the path "\shell", which belongs to no
    // class.
    if (prog_id && !prog_id->empty()) found = remove_verb_below(RegistryRoot::classes_root, *prog_id + "\\shell") || found;
  }
  // These classes are tried by name because .md can name only one class as its default, and the
  // entry may sit under others.
  for (const std::string_view prog_id : kForeignProgIds) {
    if (remove_verb_below(RegistryRoot::classes_root, std::string(prog_id) + "\\shell")) {
      found = true;
      fmt::print("{}\n", tr("cli.ctxMenuDeletedFrom", {{"id", std::string(prog_id)}}));
    }
  }
  announce_association_change();
  // Finding no entry is not an error: it gets its own message, and the outcome is still success.
  fmt::print("{}\n", tr_plain(found ? "cli.ctxMenuAllUninstalled" : "cli.ctxMenuNotFound"));
  return {};
}

}  // namespace quelto
