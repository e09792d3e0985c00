#pragma once
// The update check: the manifest on the maker's site, the daily start-up task and the check route.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "bastle/lib/params.h"

namespace bastle {

// What the manifest offers this build; the store edition asks nothing and is never offered one.
[[nodiscard]] std::expected<UpdateCheckResult, std::string> fetch_update_manifest(const BastleParams& params);

// The start-up check, at most once in 24 hours; writes its outcome to standard error.
void run_update_check_task(const BastleParams& params);

// GET /_update/check: the result's seven fields, or {error, has_update: false}. Stores the outcome.
nlohmann::json check_update(const BastleParams& params);

}  // namespace bastle
