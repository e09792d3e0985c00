#pragma once
// The store list of the settings panel: each entry of the index with what the user has of it.
#include <expected>
#include <future>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ext_store/store_index.h"
#include "ext_store/store_stats.h"

namespace quelto {

// One item per index entry, in the index's order. Reads the state file and the plugins folder.
nlohmann::json merge_store_list(const StoreIndex& index, std::string_view lang, const StoreStats& counts);

// {"generated","ok","plugins","source":"remote"}, or the index's fetch or parse error. The counts
// come from a fetch the caller has started beside this one.
[[nodiscard]] std::expected<nlohmann::json, std::string> build_store_list(std::string_view lang,
                                                                        std::future<StoreStats> counts);

}  // namespace quelto
