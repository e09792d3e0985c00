#pragma once
// What the process's version store holds for a document, read through the store's own connection.
#include <filesystem>
#include <string>
#include <vector>

#include "version_store/version_queries.h"

namespace quelto::testing {

// The document's versions, newest first; empty when it has no key or history is off.
std::vector<VersionRow> stored_versions(const std::filesystem::path& document);

// Their source tags, oldest first.
std::vector<std::string> stored_tags(const std::filesystem::path& document);

}  // namespace quelto::testing
