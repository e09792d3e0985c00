/*
 * Takes one extension from its index entry to a recorded installation, stopping with a refusal
 * text at the first step that fails. install_ext_from_store finds the id in the index, has
 * choose_version settle on a version, then downloads and reads the bundle. Only then does it take
 * the per-id lock, place the files and write the record. That order matters: record_install reads
 * the manifest that place_bundle has just put in the folder.
 */
#include "ext_store/store_install.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "crypto/sha256.h"
#include "ext_store/bundle_placement.h"
#include "ext_store/store_access.h"
#include "ext_store/store_http.h"
#include "extensions/ext_manifest.h"
#include "extensions/ext_state_file.h"
#include "util/unix_time.h"

namespace quelto {

namespace {

using namespace std::chrono_literals;

// One mutex per extension id, so a second install of the same id waits for the first to finish
// its folder swap and state record.
std::unique_lock<std::mutex> hold_install_of(const std::string& id) {
  // Entries are not erased, so a mutex pointer found under the guard stays valid after the guard
  // is released.
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> by_id;
  std::mutex* mutex = nullptr;
  {
    std::lock_guard hold(guard);
    auto& slot = by_id[id];
    if (!slot) slot = std::make_unique<std::mutex>();
    mutex = slot.get();
  }
  // Locked outside the guard's scope: waiting for one id must not stop other ids from looking up
  // their own mutex.
  return std::unique_lock(*mutex);
}

std::expected<StoreVersion, std::string> choose_version(const StorePlugin& plugin, const StoreRevocations& revoked,
                                                        std::string_view requested) {
  std::optional<StoreVersion> chosen;
  if (requested.empty()) {
    chosen = pick_store_version(plugin, revoked);
  } else {
    for (StoreVersion& version : parse_store_versions(plugin)) {
      if (version.version == requested && !check_store_version(plugin.id, revoked, version)) {
        chosen = std::move(version);
        break;
      }
    }
  }
  if (chosen) return std::move(*chosen);
  // A requested version that is unlisted or refused also ends here. When another version could be
  // installed, blocked is empty and the answer is "no-version": asking for 1.0.0 when only an
  // installable 2.0.0 is listed gives that text.
  const std::string blocked = store_blocked_reason(plugin, revoked);
  return std::unexpected(blocked.empty() ? "no-version" : blocked);
}

std::expected<std::string, std::string> download_bundle(const StoreVersion& version) {
  auto body = store_get(version.url, {.total = 30s, .max_body = kMaxBundleBytes});
  if (!body) {
    const StoreGetFailure& failure = body.error();
    if (failure.kind == StoreGetFailure::Kind::too_large) return std::unexpected("too-large");
    if (failure.kind == StoreGetFailure::Kind::client) return std::unexpected("client: " + failure.text);
    return std::unexpected("download-failed: " + failure.text);
  }
  if (!version.sha256.empty() && sha256_hex(*body) != version.sha256) return std::unexpected("sha-mismatch");
  return std::move(*body);
}

// The new manifest is read before the state lock is taken: the change itself only edits the record.
void record_install(const std::string& id, const StoreVersion& version) {
  std::vector<std::string> declared;
  if (auto manifest = installed_manifest(id)) {
    const nlohmann::json schema = plugin_settings_schema(*manifest);
    for (const auto& [key, spec] : schema.items()) declared.push_back(key);
  }
  (void)update_ext_state([&](ExtState& state) {
    ExtEntry& entry = ext_entry_for_change(state, id);
    entry.installed_version = version.version;
    entry.installed_sha256 = version.sha256;
    // Set for updates too, so updating an extension that was switched off turns it on again.
    entry.enabled = true;
    entry.revoked.clear();
    entry.last_error.clear();
    entry.installed_at = now_unix_secs();
    // An empty list means the manifest declares no settings or did not read; the stored values are
    // then kept.
    if (declared.empty()) return;
    // Drops stored values whose key the new manifest no longer declares. With a and b stored and a
    // and c declared, a stays, b goes, and c is not added here: effective_ext_settings supplies
    // its default.
    std::erase_if(entry.settings, [&](const auto& setting) { return std::ranges::find(declared, setting.first) == declared.end(); });
  });
}

}  // namespace

std::expected<StoreInstalled, std::string> install_ext_from_store(const StoreInstallRequest& request,
                                                                  std::string_view lang, std::string_view device_id) {
  if (!is_valid_ext_id(request.id)) return std::unexpected("bad-id");
  auto index = open_store_index(lang);
  if (!index) {
    const StoreIndexFailure& failure = index.error();
    return std::unexpected(failure.stage == StoreIndexFailure::Stage::fetch ? "offline: " + failure.text : failure.text);
  }
  const auto plugin = std::ranges::find(index->plugins, request.id, &StorePlugin::id);
  if (plugin == index->plugins.end()) return std::unexpected("no-such-plugin");
  auto version = choose_version(*plugin, index->revoked, request.version);
  if (!version) return std::unexpected(version.error());
  // The size stated in the index allows a refusal before any download; max_body in download_bundle
  // limits the body itself.
  if (version->size > kMaxBundleBytes) return std::unexpected("too-large");
  auto body = download_bundle(*version);
  if (!body) return std::unexpected(body.error());
  auto files = read_store_bundle(*body, plugin->id, version->version);
  if (!files) return std::unexpected(files.error());

  // Taken after the download, so a slow transfer does not hold the lock. It must last through
  // record_install, or another install of this id could swap the folder between placing and
  // recording.
  const std::unique_lock<std::mutex> one_install = hold_install_of(plugin->id);
  auto placed = place_bundle(plugin->id, *files);
  if (!placed) return std::unexpected(placed.error());
  record_install(plugin->id, *version);
  return StoreInstalled{
      .reply = {{"bytes", placed->bytes},
                {"files", placed->files},
                {"fromVersion", placed->from_version},
                {"id", plugin->id},
                {"ok", true},
                {"path", placed->target.string()},
                {"updated", placed->updated},
                {"version", version->version}},
      .report = make_install_report(plugin->id, version->version, device_id)};
}

}  // namespace quelto
