/*
 * Answers the operations that work on the extension state file, the installed manifests and the
 * plugins folder. Reading operations load the state and combine an extension's entry with its
 * manifest. Changing operations pass a function to update_ext_state, which edits the entry, and
 * their reply follows the result of that write. Nothing is cached here between calls, so each one
 * reads the state again.
 */
#include "server/ext/ext_host_ops.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "config/paths.h"
#include "extensions/ext_state_file.h"
#include "extensions/sample_extension.h"
#include "i18n/i18n.h"
#include "library/local_day.h"
#include "platform/shell.h"
#include "server/ext_replies.h"

namespace quelto {

namespace {

// Counted in characters, so the stored text can take more bytes than this.
constexpr std::size_t kLastErrorChars = 2000;

nlohmann::json list_item(const ExtManifest& ext, const ExtEntry& entry, std::string_view lang) {
  const bool supported = plugin_host_compatible(ext);
  const std::string version = plugin_manifest_version(ext);
  const FsPermission fs = plugin_fs_permission(ext);
  // `modified` compares the recorded version with the manifest's: "1.0" recorded and "1.1" found
  // gives true. Without a recorded version there is nothing to compare, and it is false.
  return {
      {"id", ext.id},
      {"name", plugin_display_name(ext, lang)},
      {"version", version},
      {"dir", ext.dir.string()},
      {"enabled", entry.enabled},
      {"supported", supported},
      {"reason", supported ? "" : "host-too-old"},
      {"settings", effective_ext_settings(ext, entry)},
      {"lastError", entry.last_error},
      {"installedVersion", entry.installed_version},
      {"modified", !entry.installed_version.empty() && entry.installed_version != version},
      {"revoked", entry.revoked},
      {"permissions", {{"fs", fs.dirs}, {"fsWritable", fs.writable}, {"open", plugin_can_open(ext)}}},
  };
}

// The byte length of the first `count` characters of a UTF-8 text.
std::size_t prefix_of_chars(std::string_view text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Continuation bytes of UTF-8 have the form 10xxxxxx; every other byte begins a character.
    const bool starts_char = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    // Stops at the start of the first character too many, so no character is cut. For "aéb" and a
    // count of 2 the result is 3: one byte for "a", two for "é".
    if (starts_char && chars++ == count) return at;
  }
  return text.size();
}

// A state write the caller may not report as done.
nlohmann::json state_written(const std::expected<void, std::string>& written) {
  return written ? ext_ok_reply() : ext_error_reply("write-failed: " + written.error());
}

void stamp_install_time(ExtEntry& entry) {
  // Zero means no time is recorded yet. Later changes keep the first stamp.
  if (entry.installed_at == 0) entry.installed_at = static_cast<std::uint64_t>(now_unix_secs());
}

}  // namespace

nlohmann::json ext_list_op() {
  // Loaded once before the loop, so all items of a list come from the same state. An extension
  // without an entry is listed with a default one.
  const ExtState state = load_ext_state();
  const std::string_view lang = current_lang_code();
  nlohmann::json items = nlohmann::json::array();
  for (const ExtManifest& ext : scan_installed_exts()) items.push_back(list_item(ext, ext_entry_or_default(state, ext.id), lang));
  return ext_ok_reply({{"exts", std::move(items)}});
}

nlohmann::json set_enabled_op(const ExtApiBody& body) {
  // The id becomes a key in the state, so its form is checked before the update.
  if (!is_valid_ext_id(body.id)) return ext_error_reply("bad-id");
  return state_written(update_ext_state([&](ExtState& state) {
    ExtEntry& entry = ext_entry_for_change(state, body.id);
    entry.enabled = body.enabled;
    stamp_install_time(entry);
  }));
}

nlohmann::json report_error_op(const ExtApiBody& body) {
  if (!is_valid_ext_id(body.id)) return ext_error_reply("bad-id");
  const std::string_view text = body.text;
  return state_written(update_ext_state([&](ExtState& state) {
    // Each report replaces the one before, and an empty text leaves the error empty.
    ext_entry_for_change(state, body.id).last_error = std::string(text.substr(0, prefix_of_chars(text, kLastErrorChars)));
  }));
}

nlohmann::json install_sample_op() {
  auto install = install_sample();
  if (!install) return ext_error_reply("write-failed: " + install.error());
  // When the existing copy was kept, the reply gives both versions so that the caller can compare
  // them. The lists of created and updated files are present but empty.
  if (install->kept) {
    return ext_ok_reply({{"kept", true},
                         {"id", kSampleExtId},
                         {"installedVersion", install->installed_version},
                         {"sampleVersion", install->sample_version},
                         {"created", nlohmann::json::array()},
                         {"updated", nlohmann::json::array()}});
  }
  return ext_ok_reply({{"id", kSampleExtId},
                       {"dir", install->dir.string()},
                       {"created", install->created},
                       {"updated", install->updated}});
}

nlohmann::json open_dir_op() {
  const std::filesystem::path folder = plugins_dir();
  std::error_code ignored;
  // A failure here is not reported by itself; whether the folder could be opened decides `ok`.
  std::filesystem::create_directories(folder, ignored);
  const bool started = platform::shell_open(folder.string()).has_value();
  // Built by hand because `ok` varies while the path is returned in both cases.
  return {{"ok", started}, {"path", folder.string()}};
}

nlohmann::json setting_get_all_op(const ExtManifest& ext) {
  return ext_ok_reply({{"settings", effective_ext_settings(ext, ext_entry_or_default(load_ext_state(), ext.id))}});
}

nlohmann::json setting_get_op(const ExtManifest& ext, std::string_view key) {
  const nlohmann::json settings = effective_ext_settings(ext, ext_entry_or_default(load_ext_state(), ext.id));
  const auto value = settings.find(key);
  // An unknown key is answered with a null value and `ok` true, so it looks the same as a setting
  // whose value is null.
  return ext_ok_reply({{"value", value == settings.end() ? nlohmann::json() : *value}});
}

nlohmann::json setting_set_op(const ExtManifest& ext, const ExtApiBody& body) {
  // Only keys declared in the manifest's schema are accepted, and others are refused before the
  // state file is touched.
  if (!plugin_settings_schema(ext).contains(body.key)) return ext_error_reply("no-such-setting");
  return state_written(update_ext_state([&](ExtState& state) {
    ExtEntry& entry = ext_entry_for_change(state, ext.id);
    // Replaces this one value and leaves the entry's other settings alone.
    entry.settings[body.key] = body.value;
    stamp_install_time(entry);
  }));
}

}  // namespace quelto
