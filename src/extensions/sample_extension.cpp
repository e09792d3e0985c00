/*
 * Installs the embedded sample extension in three steps: compare versions, write the files that
 * differ, then record the extension in the state file. Running it again is harmless to an
 * up-to-date copy, since identical files are skipped and a recorded install time is kept.
 */
#include "extensions/sample_extension.h"

#include <chrono>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "embedded_assets.h"
#include "extensions/ext_manifest.h"
#include "extensions/ext_state_file.h"
#include "extensions/ext_versions.h"
#include "strings/unicode_space.h"
#include "util/file_read.h"

namespace quelto {

namespace {

// In the order they are written: the manifest first.
constexpr std::string_view kSampleFiles[] = {"plugin.json", "main.js", "i18n.json", "calendar.css", "icon.svg"};

std::string_view sample_file(std::string_view name) {
  return find_embedded_asset("extensions/diary/" + std::string(name)).value_or(std::string_view());
}

std::string sample_version() {
  // With exceptions turned off, text that does not parse gives a discarded value, which is not an
  // object, so the version comes out empty.
  const nlohmann::json manifest = nlohmann::json::parse(sample_file("plugin.json"), nullptr, false);
  return manifest.is_object() ? manifest.value("version", std::string()) : std::string();
}

std::uint64_t now_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace

std::expected<SampleInstall, std::string> install_sample() {
  SampleInstall install;
  install.dir = plugins_dir() / kSampleExtId;
  install.sample_version = sample_version();
  if (auto installed = installed_manifest(kSampleExtId)) install.installed_version = plugin_manifest_version(*installed);

  const std::string_view installed = trim_unicode(install.installed_version);
  const std::string_view sample = trim_unicode(install.sample_version);
  // Only a strictly newer installed version stops the install: 1.2.0 is kept over a sample 1.1.0,
  // while an equal version goes on and restores altered files. An empty version on either side
  // also goes on.
  if (!installed.empty() && !sample.empty() && version_newer(installed, sample)) {
    install.kept = true;
    return install;
  }

  for (std::string_view name : kSampleFiles) {
    const std::string_view bytes = sample_file(name);
    const auto existing = read_whole_file(install.dir / name);
    if (existing && *existing == bytes) continue;
    if (!write_file_atomic(install.dir / name, bytes)) continue;
    (existing ? install.updated : install.created).emplace_back(name);
  }

  // The change runs inside update_ext_state on a freshly loaded state, and sets only these fields
  // of this one entry.
  auto recorded = update_ext_state([&](ExtState& state) {
    ExtEntry& entry = ext_entry_for_change(state, kSampleExtId);
    entry.enabled = true;
    entry.last_error.clear();
    entry.revoked.clear();
    entry.installed_version = install.sample_version;
    entry.installed_sha256.clear();
    // Zero means no time was recorded, so a repeated install keeps the first one.
    if (entry.installed_at == 0) entry.installed_at = now_seconds();
  });
  if (!recorded) return std::unexpected(recorded.error());
  return install;
}

}  // namespace quelto
