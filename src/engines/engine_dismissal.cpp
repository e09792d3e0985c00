/*
 * Reads and edits the ids whose prompt is turned off. The test loads the configuration itself; the
 * edits touch only the AppConfig passed in, leave saving to the caller and accept an id without
 * checking it.
 */
#include "engines/engine_dismissal.h"

#include <algorithm>

#include "config/config_file.h"

namespace quelto {

bool is_engine_dismissed(std::string_view id) {
  const auto& list = load_config().ui.engine_prompt_dismissed;
  return std::ranges::find(list, id) != list.end();
}

void set_engine_dismissed(std::string_view id, bool dismissed, AppConfig& config) {
  auto& list = config.ui.engine_prompt_dismissed;
  if (!dismissed) {
    forget_dismissed_engine(id, config);
  } else if (std::ranges::find(list, id) == list.end()) {
    list.emplace_back(id);
  }
}

void forget_dismissed_engine(std::string_view id, AppConfig& config) {
  std::erase(config.ui.engine_prompt_dismissed, id);
}

}  // namespace quelto
