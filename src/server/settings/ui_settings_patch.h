#pragma once
// Applying the settings panel's partial update to the configuration.
#include "config/app_config.h"
#include "server/bodies/settings_bodies.h"

namespace quelto {

// Sets every field the patch carries and leaves the others; history_interval_secs is kept to 0 (off)
// or 10 to 86400 seconds. Reads nothing from the current settings.
void apply_ui_settings_patch(const UiSettingsPatch& patch, AppConfig& config);

}  // namespace quelto
