/*
 * Handles the page's requests to choose or reset the app icon. A change goes first to the stored
 * icon, then to the shortcuts or shell icons, then to the window, and last the page is told
 * through a script. pick_app_icon is the entry point and sends the two messages to pick and reset.
 */
#include "shell/messages/app_icon_messages.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "app_icon/custom_icon.h"
#include "app_icon/window_icon.h"
#include "app_icon/icon_files.h"
#include "app_icon/icon_locations.h"
#include "i18n/i18n.h"
#include "pages/script_text.h"
#include "platform/dialogs.h"
#include "registry/shortcut_icon_sync.h"

namespace quelto {
namespace fs = std::filesystem;
namespace {

// The "all files" filter and typed names let through more than pictures, so this checks just that
// the choice is a regular file. With the error code, an unreadable path counts as no choice
// instead of throwing.
std::optional<fs::path> ask_for_picture() {
  const auto chosen = platform::pick_icon_dialog(
      {.title = tr_plain("openFile.iconTitle"),
       .filters = {{tr_plain("openFile.iconFilter"), {"*.ico", "*.png", "*.jpg", "*.jpeg", "*.bmp"}},
                   {"All Files (*.*)", {"*.*"}}}});
  std::error_code error;
  if (!chosen || chosen->empty() || !fs::is_regular_file(*chosen, error)) return std::nullopt;
  return chosen;
}

void show_current_icon(platform::Window& window, const ActiveWebView& active) {
  window.set_icon(load_window_icon());
  notify_app_icon_updated(active, true, {});
}

void pick(platform::Window& window, const ActiveWebView& active) {
  const auto picture = ask_for_picture();
  if (!picture) return;  // cancelled: nothing changes and the page hears nothing
  // Storing comes first: if it fails, shortcuts and window keep their icon and the page gets the
  // error text.
  if (auto stored = store_custom_icon(*picture); !stored) {
    notify_app_icon_updated(active, false, stored.error());
    return;
  }
  sync_shortcut_icons();
  show_current_icon(window, active);
}

void reset(platform::Window& window, const ActiveWebView& active) {
  remove_custom_app_icon();
  repoint_shell_icons(default_icon_location(), icon_location_text(exe_path_or_default()));
  // Loaded after the removal, so that the window does not pick up the custom icon again.
  show_current_icon(window, active);
}

}  // namespace

// The "&&" guard makes the script do nothing on a page that has not defined the callback.
std::string app_icon_updated_script(bool success, std::string_view message) {
  if (success) return "window.__mdAppIconUpdated&&window.__mdAppIconUpdated(true)";
  std::string literal = "\"error\"";
  if (!message.empty()) {
    try {
      // dump() adds the quotes and escapes, so a"b becomes "a\"b". It throws on invalid UTF-8, and
      // the literal then stays "error".
      literal = nlohmann::json(message).dump();
    } catch (const nlohmann::json::exception&) {  // not UTF-8
    }
  }
  return "window.__mdAppIconUpdated&&window.__mdAppIconUpdated(false," + json_for_script(literal) + ")";
}

void notify_app_icon_updated(const ActiveWebView& active, bool success, std::string_view message) {
  // Without a visible view the notice is dropped.
  if (active.view != nullptr) active.view->evaluate(app_icon_updated_script(success, message));
}

// Returns whether the message was one of these two, not whether the icon changed: a cancelled or
// failed pick also gives true.
bool pick_app_icon(std::string_view message, platform::Window& window, const ActiveWebView& active) {
  if (message == "pick-app-icon") {
    pick(window, active);
  } else if (message == "reset-app-icon") {
    reset(window, active);
  } else {
    return false;
  }
  return true;
}

}  // namespace quelto
