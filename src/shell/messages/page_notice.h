#pragma once
// Telling the user something from the native side through the page shown: an error toast.
#include <string>
#include <string_view>

#include "shell/context/ipc_context.h"

namespace quelto {

// The page's script that shows the text as an error toast; nothing on a page without toasts.
std::string error_toast_script(std::string_view text);

// Runs error_toast_script in the view shown; nothing when no view is shown.
void show_error_toast(const ActiveWebView& shown, std::string_view text);

}  // namespace quelto
