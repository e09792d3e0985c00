/*
 * Hands the window functions instead of ready values, so tabs_enabled reloads the configuration on
 * each call and an unset setting counts as false.
 */
#include "entry/welcome_start.h"

#include "config/config_file.h"
#include "registry/default_association.h"
#include "server/welcome/welcome_page.h"

namespace quelto {

AppResult open_welcome_window(WelcomeMode mode) {
  const WelcomeServices services{
      .association = current_association_view,
      .actions = {.set_default = set_default_association, .unset_default = unset_default_association},
      .tabs_enabled = [] { return load_config().ui.tabs_enabled.value_or(false); }};
  return run_welcome_window(mode, services);
}

}  // namespace quelto
