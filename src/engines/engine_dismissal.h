#pragma once
// The engines whose download prompt the user turned off
// (`engine_prompt_dismissed` of the UI settings). The list is changed only
// inside a configuration transaction.
#include <string_view>

#include "config/app_config.h"

namespace quelto {

// Loads the configuration afresh; an unreadable one counts as nothing
// dismissed.
bool is_engine_dismissed(std::string_view id);

// On a loaded configuration: dismissed appends the id unless the list holds it;
// not dismissed removes every entry equal to it. Other entries keep their
// order.
void set_engine_dismissed(std::string_view id, bool dismissed, AppConfig& config);

// Removes every entry equal to the id.
void forget_dismissed_engine(std::string_view id, AppConfig& config);

}  // namespace quelto
