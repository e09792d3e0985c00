/*
 * Merges a partial settings update into the config: the QUELTO_UI_SETTINGS list expands to one
 * take() call per patchable key, and the overload of take() decides what an absent or null value
 * does.
 */
#include "server/settings/ui_settings_patch.h"

#include <algorithm>

namespace quelto {
namespace {

template <class T>
void take(const std::optional<T>& sent, std::optional<T>& field) {
  if (sent) field = *sent;
}

// null clears a key binding; not sending it keeps it.
void take(const json::Nullable<std::string>& sent, std::optional<std::string>& field) {
  using State = json::Nullable<std::string>::State;
  if (sent.state == State::clear) field.reset();
  if (sent.state == State::set) field = sent.value;
}

// Zero means off and must return before the clamp, which would turn it into 10; 5 becomes 10 and
// 100000 becomes 86400.
std::uint32_t clamped_history_interval(std::uint32_t seconds) {
  if (seconds == 0) return 0;
  return std::clamp<std::uint32_t>(seconds, 10, 86400);
}

}  // namespace

void apply_ui_settings_patch(const UiSettingsPatch& patch, AppConfig& config) {
  UiSettings& ui = config.ui;
#define QUELTO_UI_TAKE_settable(key) take(patch.key, ui.key);
#define QUELTO_UI_TAKE_clearable QUELTO_UI_TAKE_settable
#define QUELTO_UI_TAKE_not_sent(key)
// The list's fourth column is pasted onto the prefix and so picks the macro; a not_sent entry
// expands to nothing.
#define QUELTO_UI_TAKE(key, type, written, patch) QUELTO_UI_TAKE_##patch(key)
  // The interval is assigned after the list, so its clamped value is the one that stays.
  QUELTO_UI_SETTINGS(QUELTO_UI_TAKE)
#undef QUELTO_UI_TAKE
#undef QUELTO_UI_TAKE_not_sent
#undef QUELTO_UI_TAKE_clearable
#undef QUELTO_UI_TAKE_settable
  if (patch.history_interval_secs) ui.history_interval_secs = clamped_history_interval(*patch.history_interval_secs);
}

}  // namespace quelto
