/*
 * Reads a document's stored versions for tests, giving an empty list when the key, the store or
 * the query fails.
 */
#include "support/version_history.h"

#include <algorithm>

#include "version_store/history_key.h"
#include "version_store/version_store.h"

namespace quelto::testing {

std::vector<VersionRow> stored_versions(const std::filesystem::path& document) {
  const auto key = normalize_history_path(document);
  if (!key) return {};
  auto held = history_store().hold();
  if (!held) return {};
  return history_list_versions(*held.db(), *key).value_or(std::vector<VersionRow>{});
}

std::vector<std::string> stored_tags(const std::filesystem::path& document) {
  std::vector<std::string> tags;
  // Rows come newest first, so the collected tags are turned round to read in order of saving.
  for (const auto& row : stored_versions(document)) tags.push_back(row.src);
  std::ranges::reverse(tags);
  return tags;
}

}  // namespace quelto::testing
