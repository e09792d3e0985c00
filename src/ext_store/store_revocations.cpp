/*
 * Brings the state of the installed extensions into line with a revocation list.
 * apply_ext_revocations scans the plugins folder first, then runs apply_to on each extension
 * inside a single state update and logs the total of changes.
 */
#include "ext_store/store_revocations.h"

#include <cstdio>

#include <fmt/format.h>

#include "extensions/ext_manifest.h"
#include "extensions/ext_state_file.h"

namespace quelto {

namespace {

// The changes counted for one installed extension.
int apply_to(ExtEntry& entry, const ExtManifest& ext, const StoreRevocations& revoked, std::string_view lang) {
  const std::string manifest_version = plugin_manifest_version(ext);
  const std::string& tested = entry.installed_version.empty() ? manifest_version : entry.installed_version;
  std::optional<std::string> reason = find_revocation(revoked, ext.id, tested, lang);
  // The folder may hold another version than the one recorded. With 1.0.0 recorded, 1.1.0 in the
  // manifest and only 1.1.0 revoked, this second lookup is the one that matches.
  if (!reason) reason = find_revocation(revoked, ext.id, manifest_version, lang);
  if (!reason) {
    if (entry.revoked.empty()) return 0;
    entry.revoked.clear();
    return 1;
  }
  // A newly revoked extension that was on counts 2, a reason that only changed language counts 1,
  // and a repeated run counts 0.
  int changes = 0;
  if (entry.revoked != *reason) {
    entry.revoked = std::move(*reason);
    ++changes;
  }
  if (entry.enabled) {
    entry.enabled = false;
    ++changes;
  }
  return changes;
}

}  // namespace

void apply_ext_revocations(const StoreRevocations& revoked, std::string_view lang, std::uint64_t now) {
  const std::vector<ExtManifest> installed = scan_installed_exts();
  int changes = 0;
  (void)update_ext_state([&](ExtState& state) {
    // Starts each run of the callback from zero, so the total never adds up several runs.
    changes = 0;
    for (const ExtManifest& ext : installed) changes += apply_to(ext_entry_for_change(state, ext.id), ext, revoked, lang);
    state.store_checked_at = now;
  });
  if (changes > 0) std::fputs(fmt::format("[ext] 撤回名单生效，{} 处变更\n", changes).c_str(), stderr);
}

}  // namespace quelto
