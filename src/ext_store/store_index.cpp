/*
 * Parses the store index and decides which version of an extension may be installed.
 * parse_ext_store_index drops bad entries one by one instead of refusing the document, and keeps
 * each plugin's raw JSON, from which parse_store_versions builds the version list on demand.
 * check_store_version is the shared rule: pick_store_version returns the newest version that
 * passes it, and store_blocked_reason explains why none does. An empty optional from the check
 * means the version is acceptable.
 */
#include "ext_store/store_index.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "extensions/ext_manifest.h"
#include "extensions/ext_versions.h"
#include "json/json_members.h"
#include "json/json.h"
#include "json/messages.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"
#include "update/app_version.h"
#include "update/versions.h"

namespace quelto {

namespace {

std::string trimmed_text_member(const nlohmann::json& object, std::string_view key) {
  return std::string(trim_unicode(json_text_member(object, key)));
}

const nlohmann::json& array_member(const nlohmann::json& object, std::string_view key) {
  // Static because the function returns a reference; a missing or wrongly typed member yields this
  // shared empty array, so callers can loop without a check.
  static const nlohmann::json kEmpty = nlohmann::json::array();
  const nlohmann::json* value = json_member(object, key);
  return value != nullptr && value->is_array() ? *value : kEmpty;
}

// The trimmed non-empty texts of an array, other items left out.
std::vector<std::string> nonempty_json_strings(const nlohmann::json& items) {
  std::vector<std::string> texts;
  for (const nlohmann::json& item : items) {
    if (!item.is_string()) continue;
    const std::string_view text = trim_unicode(item.get_ref<const std::string&>());
    if (!text.empty()) texts.emplace_back(text);
  }
  return texts;
}

std::optional<StoreRevocation> read_revocation(const nlohmann::json& record) {
  StoreRevocation revocation{.id = json_text_member(record, "id")};
  if (!is_valid_ext_id(revocation.id)) return std::nullopt;
  const nlohmann::json* all = json_member(record, "all");
  // Only a JSON true counts; the text "true" or the number 1 leaves it false.
  revocation.all = all != nullptr && all->is_boolean() && all->get<bool>();
  // Trimmed like the version texts in parse_store_versions, so surrounding spaces on either side
  // cannot prevent a match.
  revocation.versions = nonempty_json_strings(array_member(record, "versions"));
  // Such a record would match no version, so it is dropped.
  if (!revocation.all && revocation.versions.empty()) return std::nullopt;
  if (const nlohmann::json* reason = json_member(record, "reason")) revocation.reason = *reason;
  return revocation;
}

void log_skip(std::string_view what, std::string_view id) {
  std::fputs(fmt::format("[ext_store] {}{}\n", what, id).c_str(), stderr);
}

// Trims as parse_store_versions does, so a version made only of spaces counts as absent in both.
bool has_version_text(const nlohmann::json& record) { return !trimmed_text_member(record, "version").empty(); }

// Whether parse_store_versions would give at least one version.
bool has_store_version(const nlohmann::json& entry) { return std::ranges::any_of(array_member(entry, "versions"), has_version_text); }

// The valid entries of "plugins", moved into the index in document order; the others logged.
void take_plugin_entries(nlohmann::json& entries, StoreIndex& index) {
  std::set<std::string, std::less<>> kept;
  for (nlohmann::json& entry : entries) {
    std::string id = json_text_member(entry, "id");
    if (!is_valid_ext_id(id)) {
      log_skip("跳过非法 id: ", json::quote_for_message(id));
      continue;
    }
    if (!has_store_version(entry)) {
      log_skip("跳过无版本的插件: ", id);
      continue;
    }
    // Comes after the version check, so an entry without versions does not claim its id and a
    // later complete entry can still be kept. The first complete entry wins.
    if (!kept.insert(id).second) {
      log_skip("跳过重复 id: ", id);
      continue;
    }
    index.plugins.push_back({.id = std::move(id), .entry = std::move(entry)});
  }
}

// The first record that revokes that version of that extension.
const StoreRevocation* first_revocation(const StoreRevocations& revoked, std::string_view id, std::string_view version) {
  const auto found = std::ranges::find_if(revoked, [&](const StoreRevocation& revocation) {
    // Versions are compared as text: a record listing "1.0" does not revoke "1.0.0".
    return revocation.id == id && (revocation.all || std::ranges::find(revocation.versions, version) != revocation.versions.end());
  });
  return found != revoked.end() ? &*found : nullptr;
}

bool url_allowed(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://127.0.0.1:") || url.starts_with("http://localhost:");
}

}  // namespace

std::expected<StoreIndex, std::string> parse_ext_store_index(std::string_view text) {
  auto document = json::parse_value(text);
  if (!document) return std::unexpected("bad-json: " + document.error().text());
  // Getting past this proves that the document is an object, since a member was read from it.
  if (const std::uint64_t v = json_unsigned_member(*document, "v"); v != 1) return std::unexpected(fmt::format("bad-schema: v={}", v));

  StoreIndex index;
  if (auto plugins = document->find("plugins"); plugins != document->end() && plugins->is_array()) {
    take_plugin_entries(*plugins, index);
  }
  // Ids are unique by now, so the order is fully determined without a stable sort.
  std::ranges::sort(index.plugins, {}, &StorePlugin::id);
  for (const nlohmann::json& record : array_member(*document, "revoked")) {
    if (auto revocation = read_revocation(record)) index.revoked.push_back(std::move(*revocation));
  }
  index.generated = json_text_member(*document, "generated");
  return index;
}

std::vector<StoreVersion> parse_store_versions(const StorePlugin& plugin) {
  std::vector<StoreVersion> versions;
  for (const nlohmann::json& record : array_member(plugin.entry, "versions")) {
    StoreVersion version{.version = trimmed_text_member(record, "version")};
    if (version.version.empty()) continue;
    version.url = trimmed_text_member(record, "url");
    version.min_host_version = json_text_member(record, "minHostVersion");
    version.sha256 = ascii_lower(trimmed_text_member(record, "sha256"));
    version.size = json_unsigned_member(record, "size");
    versions.push_back(std::move(version));
  }
  // Versions that compare equal keep their document order, so the earlier record is tried first.
  std::ranges::stable_sort(versions, newest_version_first, &StoreVersion::version);
  return versions;
}

std::optional<std::string> find_revocation(const StoreRevocations& revoked, std::string_view id,
                                           std::string_view version, std::string_view lang) {
  const StoreRevocation* revocation = first_revocation(revoked, id, version);
  if (revocation == nullptr) return std::nullopt;
  std::string reason = localized_text(revocation->reason, lang);
  // A revocation without usable reason text still has to return something, because an empty
  // optional means not revoked.
  return reason.empty() ? "revoked" : reason;
}

std::optional<std::string_view> check_store_version(std::string_view id, const StoreRevocations& revoked,
                                                    const StoreVersion& version) {
  // Checked first, so a revoked version that also has a bad address is reported as "revoked".
  if (first_revocation(revoked, id, version.version) != nullptr) return "revoked";
  if (!url_allowed(version.url)) return "bad-url";
  const std::string_view min_host = trim_unicode(version.min_host_version);
  // A blank minimum sets no limit on the host.
  if (!min_host.empty() && is_newer_version(kAppVersion, min_host)) return "host-too-old";
  return std::nullopt;
}

std::optional<StoreVersion> pick_store_version(const StorePlugin& plugin, const StoreRevocations& revoked) {
  for (StoreVersion& version : parse_store_versions(plugin)) {
    // The list is a temporary owned by this loop, so the chosen version can be moved out.
    if (!check_store_version(plugin.id, revoked, version)) return std::move(version);
  }
  return std::nullopt;
}

std::string store_blocked_reason(const StorePlugin& plugin, const StoreRevocations& revoked) {
  const std::vector<StoreVersion> versions = parse_store_versions(plugin);
  if (versions.empty()) return "no-version";
  for (const StoreVersion& version : versions) {
    if (!check_store_version(plugin.id, revoked, version)) return "";
  }
  // Every version was blocked, so the check on the newest one surely holds a reason. If 2.0.0 is
  // "host-too-old" and 1.0.0 is "revoked", the answer is "host-too-old".
  return std::string(*check_store_version(plugin.id, revoked, versions.front()));
}

}  // namespace quelto
