#pragma once
// The support library's persisted state, kept as fields of config.json.
#include "bastle/lib/state.h"
#include "config/app_config.h"

namespace quelto {

bastle::BastleState bastle_state_from_config(const AppConfig& config);
void store_update_feedback_state(const bastle::BastleState& state, AppConfig& config);

// load: a fresh snapshot (defaults when the file is missing or unreadable); update: inside the
// configuration transaction, a failed save dropped.
bastle::BastleStateStore config_state_store();

}  // namespace quelto
