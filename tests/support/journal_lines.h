#pragma once
// The journal the fake platform writes (QUELTO_PLATFORM_JOURNAL): one JSON object a line.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace quelto::testing {

// The journal's lines, each parsed.
std::vector<nlohmann::json> journal_lines(const std::filesystem::path& journal);

}  // namespace quelto::testing
