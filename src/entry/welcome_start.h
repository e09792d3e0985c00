#pragma once
// Opens the welcome window (a start without a document while tabs are off) or the settings window,
// with the association actions and the tabs setting its page needs.
#include "entry/app_result.h"
#include "shell/own_windows/welcome_window.h"

namespace quelto {

[[nodiscard]] AppResult open_welcome_window(WelcomeMode mode);

}  // namespace quelto
