#pragma once
// Request records of the settings routes.
#include <cstdint>
#include <optional>
#include <string>

#include "config/ui_setting_keys.h"
#include "json/json.h"

namespace quelto {

// POST /_settings/action: one action, chosen by the member `action`; the five switch actions carry
// `enabled`. Decoded by its own reader (see settings_action.cpp): the tag may come after the members.
struct SettingsAction {
  enum class Kind {
    install_ctx,
    uninstall_ctx,
    set_default,
    unset_default,
    set_history,
    set_favorites,
    set_files,
    set_link_preview,
    set_tabs,
  };
  Kind kind = Kind::install_ctx;
  bool enabled = false;  // the switch actions' new state

  bool operator==(const SettingsAction&) const = default;
};

// POST /_ui/settings: a partial update of the UI settings; a field not given leaves its setting as it
// is. The clearable fields (the key bindings but `shortcut_preset`) tell "clear" (null) apart from
// "not given". Its fields are the settable and clearable rows of QUELTO_UI_SETTINGS.
#define QUELTO_UI_PATCH_FIELD_settable(key, type) std::optional<type> key;
#define QUELTO_UI_PATCH_FIELD_clearable(key, type) json::Nullable<type> key;
#define QUELTO_UI_PATCH_FIELD_not_sent(key, type)
#define QUELTO_UI_PATCH_FIELD(key, type, written, patch) QUELTO_UI_PATCH_FIELD_##patch(key, type)
struct UiSettingsPatch {
  QUELTO_UI_SETTINGS(QUELTO_UI_PATCH_FIELD)
};
#undef QUELTO_UI_PATCH_FIELD
#undef QUELTO_UI_PATCH_FIELD_not_sent
#undef QUELTO_UI_PATCH_FIELD_clearable
#undef QUELTO_UI_PATCH_FIELD_settable

#define QUELTO_UI_PATCH_MEMBER_settable(key) , json::optional(#key, &UiSettingsPatch::key)
#define QUELTO_UI_PATCH_MEMBER_clearable(key) , json::nullable(#key, &UiSettingsPatch::key)
#define QUELTO_UI_PATCH_MEMBER_not_sent(key)
#define QUELTO_UI_PATCH_MEMBER(key, type, written, patch) QUELTO_UI_PATCH_MEMBER_##patch(key)
constexpr auto describe(json::Tag<UiSettingsPatch>) {
  return json::record<UiSettingsPatch>("UiSettingsPatch" QUELTO_UI_SETTINGS(QUELTO_UI_PATCH_MEMBER));
}
#undef QUELTO_UI_PATCH_MEMBER
#undef QUELTO_UI_PATCH_MEMBER_not_sent
#undef QUELTO_UI_PATCH_MEMBER_clearable
#undef QUELTO_UI_PATCH_MEMBER_settable

// POST /_editor
struct EditorSetRequest {
  std::string editor;
};
constexpr auto describe(json::Tag<EditorSetRequest>) {
  return json::record<EditorSetRequest>("EditorSetRequest", json::required("editor", &EditorSetRequest::editor));
}

// POST /_linebreak
struct LinebreakRequest {
  bool hard_soft_breaks = false;
};
constexpr auto describe(json::Tag<LinebreakRequest>) {
  return json::record<LinebreakRequest>("LinebreakRequest",
                                        json::required("hard_soft_breaks", &LinebreakRequest::hard_soft_breaks));
}

// POST /_font_config
struct FontConfigRequest {
  std::optional<std::string> md_font;
  std::optional<std::string> md_code_font;
};
constexpr auto describe(json::Tag<FontConfigRequest>) {
  using R = FontConfigRequest;
  return json::record<R>("FontConfigRequest", json::optional("md_font", &R::md_font).fill_when_array_short(),
                         json::optional("md_code_font", &R::md_code_font).fill_when_array_short());
}

// POST /_position
struct PositionSetRequest {
  double y = 0;
  double ratio = 0;
  bool flush = false;
  std::optional<std::string> path;  // empty: the document of the request's tab
};
constexpr auto describe(json::Tag<PositionSetRequest>) {
  using R = PositionSetRequest;
  return json::record<R>("PositionSetRequest", json::required("y", &R::y), json::required("ratio", &R::ratio),
                         json::defaulted("flush", &R::flush),
                         json::optional("path", &R::path).fill_when_array_short());
}

}  // namespace quelto

namespace quelto::json {

template <>
struct Codec<SettingsAction> {
  static bool read(Reader& reader, SettingsAction& out);
};

}  // namespace quelto::json
