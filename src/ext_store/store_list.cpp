/*
 * Builds the store list by joining three sources on the extension id: the index entries, the local
 * state with the installed manifests, and the install counts. build_store_list opens the index,
 * waits for the counts and hands both to merge_store_list, which loads the local side once and has
 * list_item make one JSON object per entry. An entry that is not installed still gets an item,
 * made from a default state and a null manifest.
 */
#include "ext_store/store_list.h"

#include <algorithm>
#include <vector>

#include "json/json_members.h"
#include "ext_store/store_access.h"
#include "extensions/ext_manifest.h"
#include "extensions/ext_state_file.h"
#include "extensions/ext_versions.h"

namespace quelto {

namespace {

std::string localized_member(const nlohmann::json& object, std::string_view key, std::string_view lang) {
  const nlohmann::json* value = json_member(object, key);
  return value != nullptr ? localized_text(*value, lang) : "";
}

nlohmann::json list_item(const StorePlugin& plugin, const StoreRevocations& revoked, std::string_view lang,
                         const ExtEntry& state, const ExtManifest* manifest, const StoreStats& counts) {
  const std::optional<StoreVersion> chosen = pick_store_version(plugin, revoked);
  const std::string manifest_version = manifest != nullptr ? plugin_manifest_version(*manifest) : "";
  // The recorded version wins over the manifest's, which serves only when the state has none.
  const std::string installed_version = !state.installed_version.empty() ? state.installed_version : manifest_version;
  // An entry with no installed version, or with no version that may be installed, does not count
  // as an update.
  const bool update = !installed_version.empty() && chosen && version_newer(chosen->version, installed_version);
  // Blocked exactly when no version could be chosen: only then is the reason looked for.
  const std::string blocked = chosen ? "" : store_blocked_reason(plugin, revoked);
  std::string revoked_reason;
  if (blocked == "revoked") {
    // The reason already stored for the installed extension comes first. Otherwise it is looked up
    // for the newest version, the one whose refusal store_blocked_reason reported.
    revoked_reason = state.revoked;
    if (revoked_reason.empty()) {
      const std::vector<StoreVersion> versions = parse_store_versions(plugin);
      if (!versions.empty()) revoked_reason = find_revocation(revoked, plugin.id, versions.front().version, lang).value_or("");
    }
  }
  std::string name = localized_member(plugin.entry, "name", lang);
  const auto count = counts.find(plugin.id);
  // "installs" is null when no count is known, which keeps it apart from a count of 0. "modified"
  // needs both versions: a recorded 1.2.0 beside a manifest saying 1.2.1 gives true, while an
  // extension without a recorded version gives false.
  return {
      {"blocked", blocked},
      {"icon", json_text_member(plugin.entry, "icon")},
      {"id", plugin.id},
      {"installed", manifest != nullptr},
      {"installedRevoked", state.revoked},
      {"installedVersion", installed_version},
      {"installs", count != counts.end() ? nlohmann::json(count->second) : nlohmann::json()},
      {"modified", !state.installed_version.empty() && manifest != nullptr && manifest_version != state.installed_version},
      {"name", name.empty() ? plugin.id : name},
      {"permissions", json_member_or_null(plugin.entry, "permissions")},
      {"revoked", revoked_reason},
      {"size", chosen ? chosen->size : 0},
      {"tagline", localized_member(plugin.entry, "tagline", lang)},
      {"update", update},
      {"updateFrom", update ? installed_version : ""},
      {"version", chosen ? chosen->version : ""},
  };
}

}  // namespace

nlohmann::json merge_store_list(const StoreIndex& index, std::string_view lang, const StoreStats& counts) {
  // Read once before the loop, so the items all describe the same moment; the manifest pointers
  // given to list_item point into installed.
  const ExtState state = load_ext_state();
  const std::vector<ExtManifest> installed = scan_installed_exts();
  nlohmann::json items = nlohmann::json::array();
  for (const StorePlugin& plugin : index.plugins) {
    const auto manifest = std::ranges::find(installed, plugin.id, &ExtManifest::id);
    items.push_back(list_item(plugin, index.revoked, lang, ext_entry_or_default(state, plugin.id),
                              manifest != installed.end() ? &*manifest : nullptr, counts));
  }
  return items;
}

std::expected<nlohmann::json, std::string> build_store_list(std::string_view lang, std::future<StoreStats> counts) {
  auto index = open_store_index(lang);
  if (!index) return std::unexpected(index.error().text);
  // Blocks until the caller's fetch is done, and can be called only once on this future. An empty
  // map does not fail the list; it only makes each "installs" null.
  const StoreStats stats = counts.get();
  return nlohmann::json{{"generated", index->generated},
                        {"ok", true},
                        {"plugins", merge_store_list(*index, lang, stats)},
                        {"source", "remote"}};
}

}  // namespace quelto
