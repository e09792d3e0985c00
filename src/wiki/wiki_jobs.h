#pragma once
// The wiki queries as jobs on the blocking pool; the index mutex is held only while a snapshot is taken.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/runtime.h"

namespace quelto {

void wiki_backlinks_job(Runtime& runtime, std::filesystem::path vault, std::optional<std::filesystem::path> current,
                        std::function<void(nlohmann::json)> done);

void wiki_suggest_job(Runtime& runtime, std::filesystem::path vault, std::filesystem::path from, std::string query,
                      std::uint64_t limit, std::function<void(nlohmann::json)> done);

}  // namespace quelto
