#pragma once
// Queries over the wiki page index, answered as JSON objects whose members are in byte order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quelto {

// Outbound links of `current`, its backlinks, unresolved targets and counts over the vault.
nlohmann::json wiki_graph_snapshot(const std::filesystem::path& vault, const std::optional<std::filesystem::path>& current);

// Pages ranked against `query`, each with the link target to write from the document `from`.
// `limit` 0 means 20; larger limits stop at 100.
nlohmann::json wiki_suggest(const std::filesystem::path& vault, const std::filesystem::path& from, std::string_view query,
                            std::uint64_t limit);

}  // namespace quelto
