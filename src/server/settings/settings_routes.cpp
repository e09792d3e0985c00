/*
 * Answers the settings panel's requests by reading or changing the configuration and by running
 * the shell's desktop operations. A handler that concerns open pages makes its change first and
 * sends the events afterwards. The application state serves just those events, so the routes
 * shared with the settings window also work with a null state. Apart from a failed save of UI
 * settings, the failures reported here have status 200 and "ok" set to false, so a client has to
 * read the body.
 */
#include "server/settings/settings_routes.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app_state/page_events.h"
#include "config/config_file.h"
#include "config/config_transaction.h"
#include "config/paths.h"
#include "i18n/i18n.h"
#include "json/json.h"
#include "pages/page_scripts.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "server/bodies/settings_bodies.h"
#include "server/settings/settings_reply.h"
#include "server/page_helpers.h"
#include "server/settings/desktop_integration.h"
#include "server/settings/ui_settings_patch.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"

namespace quelto {
namespace {

using Kind = SettingsAction::Kind;

constexpr std::string_view kContextMenuKey = "Software\\Classes\\SystemFileAssociations\\.md\\shell\\quelto";

Handler ui_settings_handler(std::shared_ptr<AppState> state) {
  return with_body<UiSettingsPatch>([state = std::move(state)](Request&& request, UiSettingsPatch patch, Reply reply) {
    // Written back even when the patch is empty.
    if (auto saved = update_config([&](AppConfig& config) { apply_ui_settings_patch(patch, config); }); !saved) {
      // Returns before any event is sent, since a failed save gives the pages nothing new to show.
      reply(json_answer(500, {{"error", "保存配置失败: " + saved.error()}, {"ok", false}}));
      return;
    }
    // A change of the custom schemes alone sends the event too, with the scheme name from the
    // configuration, or with nothing after the colon when none is set.
    if (patch.color_scheme || patch.custom_schemes) {
      // Read after the transaction: a writer that came in between decides the scheme the pages show.
      broadcast_to_all_tabs(*state, "color-scheme:" + load_config().ui.color_scheme.value_or(""));
    }
    // Pages read the UI settings when they are built: the other tabs' pages are now out of date, and
    // the hidden ones are built again while hidden, never in front of the reader when shown.
    broadcast_to_other_tabs(*state, *tab_from_header(*state, request.headers), std::string(kSettingsChanged));
    send_user_event(*state, user_events::RebuildHiddenPages{});
    reply(json_answer(200, {{"ok", true}}));
  });
}

// The pointer to member lets one function serve all five switches. A stored false differs from an
// unset field, which the status route fills with a default.
DesktopResult set_switch(std::optional<bool> UiSettings::*field, bool enabled) {
  return update_config([&](AppConfig& config) { config.ui.*field = enabled; });
}

// The action's outcome and the message key of its success.
std::pair<DesktopResult, std::string_view> run_action(const SettingsAction& action) {
  // One copy of the operations for the whole action; an operation the shell has not set is empty,
  // and run_desktop_action turns it into an error.
  const auto desktop = desktop_integration();
  switch (action.kind) {
    case Kind::install_ctx:
      return {run_desktop_action(desktop.install_context_menu, "install_context_menu"), "serverMsg.ctxMenuAdded"};
    case Kind::uninstall_ctx:
      return {run_desktop_action(desktop.uninstall_context_menu, "uninstall_context_menu"),
              "serverMsg.ctxMenuRemoved"};
    case Kind::set_default:
      return {run_desktop_action(desktop.set_default_association, "set_default_association"),
              "serverMsg.defaultSet"};
    case Kind::unset_default:
      return {run_desktop_action(desktop.unset_default_association, "unset_default_association"),
              "serverMsg.unbound"};
    case Kind::set_history: return {set_switch(&UiSettings::history_enabled, action.enabled), "settings.toggleSaved"};
    case Kind::set_favorites:
      return {set_switch(&UiSettings::favorites_enabled, action.enabled), "settings.toggleSaved"};
    case Kind::set_files: return {set_switch(&UiSettings::files_enabled, action.enabled), "settings.toggleSaved"};
    case Kind::set_link_preview:
      return {set_switch(&UiSettings::link_preview_enabled, action.enabled), "settings.toggleSaved"};
    case Kind::set_tabs:
      return {set_switch(&UiSettings::tabs_enabled, action.enabled),
              action.enabled ? "settings.tabsEnabledToast" : "settings.tabsDisabledToast"};
  }
  // Reached by a kind outside the cases above. The empty key is not looked up, because a failed
  // outcome returns before the message is translated.
  return {std::unexpected("unknown action"), ""};
}

// The switches change config.json only: the running window keeps its behaviour, and no page is told.
Handler settings_action_handler() {
  return with_body<SettingsAction>([](Request&&, SettingsAction action, Reply reply) {
    auto [outcome, message_key] = run_action(action);
    if (!outcome) {
      reply(json_answer(200, {{"message", tr("settings.actionFailed", {{"msg", outcome.error()}})}, {"ok", false}}));
      return;
    }
    reply(json_answer(200, {{"guide", false}, {"message", tr_plain(message_key)}, {"ok", true}}));
  });
}

// Absent and empty text both become null, so a reader has one case to test.
nlohmann::json text_or_null(const std::optional<std::string>& text) {
  return text && !text->empty() ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

Handler settings_status_handler() {
  return [](Request&&, Reply reply) {
    const auto desktop = desktop_integration();
    const AppConfig config = load_config();
    const UiSettings& ui = config.ui;
    // What counts is whether the key opens; its values are not read.
    const bool ctx_installed =
        platform::open_key(platform::RegistryRoot::current_user, kContextMenuKey).has_value();
    // Takes the error of the existence test below, which then gives false instead of throwing.
    std::error_code ignored;
    // Operations are tested before the call because calling an empty std::function throws.
    // Switches that were never saved show their defaults: tabs off, the other four on.
    reply(json_answer(
        200, {{"bound_exe", text_or_null(desktop.read_open_command ? desktop.read_open_command() : std::nullopt)},
              {"bound_to_self", desktop.association_is_ours && desktop.association_is_ours()},
              {"ctx_installed", ctx_installed},
              {"custom_app_icon", std::filesystem::exists(custom_icon_png_path(), ignored)},
              {"exe_path", platform::own_exe_path().string()},
              {"favorites_enabled", ui.favorites_enabled.value_or(true)},
              {"files_enabled", ui.files_enabled.value_or(true)},
              {"history_enabled", ui.history_enabled.value_or(true)},
              {"is_default", desktop.is_md_bound && desktop.is_md_bound()},
              {"language", config.language ? nlohmann::json(*config.language) : nlohmann::json(nullptr)},
              {"link_preview_enabled", ui.link_preview_enabled.value_or(true)},
              {"tabs_enabled", ui.tabs_enabled.value_or(false)}}));
  };
}

Response lang_failure(std::string_view error) { return json_answer(200, {{"error", error}, {"ok", false}}); }

// The body is read as JSON whatever its content type says. `state` is null on the settings window,
// whose change tells no tabs.
Handler api_lang_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    const auto body = json::parse_value(request.body);
    if (!body) return reply(lang_failure("invalid json"));
    // A body that is no object gets end() as its member, so [1] and {} both answer "missing lang".
    const auto member = body->is_object() ? body->find("lang") : body->end();
    if (member == body->end() || !member->is_string()) return reply(lang_failure("missing lang"));
    const auto& code = member->get_ref<const std::string&>();
    const bool follow_system = code.empty();
    // Empty text means follow the system: {"lang": ""} switches to the system language now and
    // clears the saved choice, so the status then shows null while this answer names the language
    // in use.
    const auto language = follow_system ? std::optional(system_language()) : parse_lang_code(code);
    if (!language) return reply(lang_failure("unsupported lang"));
    // Set before the events go out, so that a page rebuilt because of one finds the new language.
    set_language(*language);
    const std::string chosen(lang_code_str(*language));
    // A failed save still changes the language of this run.
    (void)update_config([&](AppConfig& config) {
      config.language = follow_system ? std::nullopt : std::optional(chosen);
    });
    if (state) {
      broadcast_to_all_tabs(*state, "lang-changed:" + chosen);
      send_user_event(*state, user_events::RebuildHiddenPages{});
    }
    reply(json_answer(200, {{"follow_system", follow_system}, {"lang", chosen}, {"ok", true}}));
  };
}

Handler i18n_js_handler() {
  return [](Request&&, Reply reply) { reply(js_response(std::string(page_script(PageScript::i18n)))); };
}

Handler unbind_handler() {
  return [](Request&&, Reply reply) {
    // The copy of the operations is a temporary that lives until the end of this full expression,
    // so the reference to its member stays valid during the call.
    if (auto unbound = run_desktop_action(desktop_integration().unset_default_association, "unset_default_association");
        !unbound) {
      // This route sends the text as "error", where the unset_default action for the same
      // operation sends it in "message".
      return reply(json_answer(200, {{"error", unbound.error()}, {"ok", false}}));
    }
    reply(json_answer(200, {{"message", tr_plain("serverMsg.unbound")}, {"ok", true}}));
  };
}

// The routes both routers carry; `state` as for api_lang_handler.
void bind_shared_routes(Router& router, std::shared_ptr<AppState> state, Runtime& runtime) {
  // Configuration, registry and desktop work can block, so these three handlers run on the
  // blocking pool.
  router.bind("POST", "/_settings/action", on_blocking_pool(runtime, settings_action_handler()));
  router.bind("GET", "/_settings/status", on_blocking_pool(runtime, settings_status_handler()));
  router.bind("POST", "/api/lang", on_blocking_pool(runtime, api_lang_handler(std::move(state))));
  router.bind("GET", "/_i18n.js", i18n_js_handler());
}

}  // namespace

// The handlers keep their own shared pointers to the state, so it lives at least as long as they
// do.
void bind_settings_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  bind_shared_routes(router, state, runtime);
  router.bind("POST", "/_ui/settings", on_blocking_pool(runtime, ui_settings_handler(state)));
  router.bind("POST", "/_unbind", on_blocking_pool(runtime, unbind_handler()));
}

void bind_settings_window_routes(Router& router, Runtime& runtime) { bind_shared_routes(router, nullptr, runtime); }

}  // namespace quelto
