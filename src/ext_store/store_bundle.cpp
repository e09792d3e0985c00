/*
 * Turns a downloaded bundle into a map of paths and contents, or into the first refusal met. The
 * format number and identity are checked first, then text and Base64 members are gathered into one
 * map, and last the manifest inside it is compared with the requested id and version. Nothing is
 * written to disk here, so a refusal leaves no traces to undo.
 */
#include "ext_store/store_bundle.h"

#include <fmt/format.h>

#include "extensions/ext_versions.h"
#include "json/json_members.h"
#include "json/json.h"
#include "util/base64.h"

namespace quelto {

namespace {

enum class Coding { text, base64 };

// Adds the members of "files" or "binary" to the map; a path in both keeps the later content while
// both count toward the total.
std::expected<void, std::string> gather(const nlohmann::json& bundle, std::string_view key, Coding coding,
                                        BundleFiles& files, std::size_t& total) {
  const nlohmann::json* group = json_member(bundle, key);
  // An absent group, or one that is not an object, adds nothing and is no error; a bundle may hold
  // text files only.
  if (group == nullptr || !group->is_object()) return {};
  for (const auto& [path, value] : group->items()) {
    if (!is_valid_bundle_path(path)) return std::unexpected("bad-path: " + path);
    if (!value.is_string()) return std::unexpected("bad-file: " + path);
    std::string content = value.get<std::string>();
    if (coding == Coding::base64) {
      auto decoded = base64_decode(content);
      if (!decoded) return std::unexpected("bad-base64: " + path);
      content = std::move(*decoded);
    }
    // Measured after decoding, so the cap applies to the bytes of the file and not to its longer
    // Base64 form. Exactly 2 MiB still passes.
    if (content.size() > kMaxBundleFileBytes) return std::unexpected("too-large");
    total += content.size();
    files.insert_or_assign(path, std::move(content));
  }
  return {};
}

std::expected<void, std::string> check_manifest(const BundleFiles& files, std::string_view id, std::string_view version) {
  // Looks in the merged map, so the manifest may come from either group, and the content that won
  // is the one checked.
  const auto found = files.find("plugin.json");
  if (found == files.end()) return std::unexpected("missing-manifest");
  auto manifest = json::parse_value(found->second);
  if (!manifest) return std::unexpected("bad-manifest: " + manifest.error().text());
  if (json_text_member(*manifest, "id") != id) return std::unexpected("manifest-id-mismatch");
  if (json_text_member(*manifest, "version") != version) return std::unexpected("manifest-version-mismatch");
  return {};
}

}  // namespace

std::expected<BundleFiles, std::string> read_store_bundle(std::string_view body, std::string_view id,
                                                          std::string_view version) {
  auto bundle = json::parse_value(body);
  if (!bundle) return std::unexpected("bad-json: " + bundle.error().text());
  const std::uint64_t format = json_unsigned_member(*bundle, "v");
  // A missing "v", or one that is not an unsigned integer, reads as 0 and is reported as
  // "bad-schema: v=0".
  if (format != 1) return std::unexpected(fmt::format("bad-schema: v={}", format));
  const std::string bundle_id = json_text_member(*bundle, "id");
  const std::string bundle_version = json_text_member(*bundle, "version");
  if (bundle_id != id || bundle_version != version) {
    return std::unexpected(fmt::format("mismatch: bundle={}@{} index={}@{}", bundle_id, bundle_version, id, version));
  }
  BundleFiles files;
  std::size_t total = 0;
  if (auto gathered = gather(*bundle, "files", Coding::text, files, total); !gathered) return std::unexpected(gathered.error());
  if (auto gathered = gather(*bundle, "binary", Coding::base64, files, total); !gathered) return std::unexpected(gathered.error());
  // Three files of 2 MiB each pass the per-file cap but make 6 MiB together and are refused here.
  if (total > kMaxBundleBytes) return std::unexpected("too-large");
  if (auto checked = check_manifest(files, id, version); !checked) return std::unexpected(checked.error());
  return files;
}

}  // namespace quelto
