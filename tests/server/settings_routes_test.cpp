/*
 * Drives the settings, language and desktop action routes over HTTP and checks what a call leaves
 * behind: the reply, config.json on disk, the texts a page receives and the events posted to the
 * window. Each test gets its own fixture, so it starts without a config.json and with a listener
 * on tab 1. Events wait in that listener until next_event() takes one, so a test must read them in
 * the order of its calls. The language and the desktop integration are set by free functions and
 * outlast the fixture; they have to be put back, or set again by the fixture's constructor.
 */
#include "server/settings/desktop_integration.h"
#include "server/settings_fixture.h"
#include "shell/tab_test_fixture.h"

namespace quelto {
namespace {

using testing::SettingsRoutes;

TEST_F(SettingsRoutes, NullRemovesOnlyTheClearableKeyBindings) {
  call("POST", "/_ui/settings", R"({"zoom_fs":1.5,"shortcut_reload":"F6","shortcut_preset":"vim"})");
  // Null is accepted for all three fields, with status 200, but it clears just the key binding.
  // The number and the preset keep what the first call stored.
  call("POST", "/_ui/settings", R"({"zoom_fs":null,"shortcut_reload":null,"shortcut_preset":null})");
  const auto ui = stored_config()["ui"];
  EXPECT_EQ(ui["zoom_fs"], 1.5);
  // ui is const, and indexing a const JSON object by an absent key is undefined, so a key that may
  // be gone is asked for with contains().
  EXPECT_FALSE(ui.contains("shortcut_reload"));
  EXPECT_EQ(ui["shortcut_preset"], "vim");
}

// An interval of 0 is stored as it is, while other whole numbers are brought into 10 to 86400: 5
// becomes 10, 11 stays, 4294967295 becomes 86400. A negative or fractional interval is refused
// instead of clamped.
TEST_F(SettingsRoutes, PatchNumbersFollowTheirTypesAndTheIntervalIsClamped) {
  // The rows share one configuration and run in order, so a refused row expects what an earlier
  // one left: -1 answers 422 and the interval is still 86400. Moving a row can change the values
  // expected after it.
  const struct {
    const char* body;
    unsigned status;
    const char* field;
    nlohmann::json stored;  // null: no value
  } cases[] = {
      {R"({"history_interval_secs":0})", 200, "history_interval_secs", 0},
      {R"({"history_interval_secs":5})", 200, "history_interval_secs", 10},
      {R"({"history_interval_secs":10})", 200, "history_interval_secs", 10},
      {R"({"history_interval_secs":11})", 200, "history_interval_secs", 11},
      {R"({"history_interval_secs":86400})", 200, "history_interval_secs", 86400},
      {R"({"history_interval_secs":4294967295})", 200, "history_interval_secs", 86400},
      {R"({"history_interval_secs":-1})", 422, "history_interval_secs", 86400},
      {R"({"history_interval_secs":2.5})", 422, "history_interval_secs", 86400},
      {R"({"toc_gap":-4})", 200, "toc_gap", -4},
      {R"({"toc_width":-4})", 422, "toc_width", nullptr},
      {R"({"zoom_fs":1.1,"other":[1,{"a":2}]})", 200, "zoom_fs", 1.1},
      {R"({"zoom_fs":2,"zoom_fs":3})", 422, "zoom_fs", 1.1},
      {R"({"toc_visible":1})", 422, "toc_visible", nullptr},
  };
  for (const auto& c : cases) {
    call("POST", "/_ui/settings", c.body, c.status);
    // value() falls back to null for a key that ui lacks, which is how the refused toc_width and
    // toc_visible rows show that nothing was stored.
    EXPECT_EQ(stored_config()["ui"].value(c.field, nlohmann::json()), c.stored) << c.body;
  }
}

TEST_F(SettingsRoutes, AnEmptyPatchStillWritesTheConfiguration) {
  // Without this the check after the call would prove nothing, as a file might have been there
  // before.
  ASSERT_TRUE(stored_config().is_null());
  EXPECT_EQ(call("POST", "/_ui/settings", "{}").dump(), R"({"ok":true})");
  EXPECT_TRUE(stored_config().is_object());
  EXPECT_EQ(next_event(), "");
}

// The pages of hidden tabs are out of date after a change of settings that pages read when they are
// built: the window builds them again while they are hidden, never in front of the reader later.
TEST_F(SettingsRoutes, ChangesPagesReadWhenBuiltRebuildTheHiddenPages) {
  auto proxy = std::make_shared<testing_tabs::RecordingProxy>();
  server.state().event_proxy = proxy;
  for (const auto& [target, body] : {std::pair{"/_ui/settings", R"({"theme":"dark"})"},
                                     std::pair{"/_font_config", R"({"md_font":"Serif B"})"},
                                     std::pair{"/api/lang", R"({"lang":"fr"})"}}) {
    // Clearing before each call makes the count of 1 belong to that target alone.
    proxy->clear();
    call("POST", target, body);
    EXPECT_EQ(proxy->of<user_events::RebuildHiddenPages>().size(), 1u) << target;
  }
  // The last target switched the language to French, and that setting outlives this server.
  set_language(Language::en);
}

TEST_F(SettingsRoutes, SchemeChangesTellEveryTabTheStoredScheme) {
  // No scheme is stored yet, so the event has an empty name after the colon.
  call("POST", "/_ui/settings", R"({"custom_schemes":"[]"})");
  EXPECT_EQ(next_event(), "color-scheme:");
  call("POST", "/_ui/settings", R"({"color_scheme":"nord"})");
  EXPECT_EQ(next_event(), "color-scheme:nord");
  // A new list of custom schemes is announced with the scheme that is stored, here still nord,
  // though the patch does not name one.
  call("POST", "/_ui/settings", R"({"custom_schemes":"[{}]","zoom_fs":1})");
  EXPECT_EQ(next_event(), "color-scheme:nord");
  call("POST", "/_ui/settings", R"({"zoom_fs":1.2,"color_scheme":null})");
  // An empty queue shows two things: a null color_scheme announces nothing, and the patch before
  // it, with two fields, sent a single event.
  EXPECT_EQ(next_event(), "");
}

TEST_F(SettingsRoutes, SwitchActionsStoreAndAnswerTheirMessages) {
  const auto status = call("GET", "/_settings/status");
  EXPECT_EQ(status["tabs_enabled"], false);
  EXPECT_EQ(status["history_enabled"], true);
  EXPECT_EQ(status["language"], nullptr);
  EXPECT_EQ(status["bound_exe"], nullptr);
  EXPECT_EQ(status["ctx_installed"], false);
  // The count pins the whole set of fields, so adding one to the status means changing this number
  // too.
  EXPECT_EQ(status.size(), 12u);

  // dump() writes the keys in alphabetical order, so the text compares the entire answer whatever
  // order the server built it in.
  EXPECT_EQ(call("POST", "/_settings/action", R"({"enabled":false,"action":"set_tabs"})").dump(),
            R"({"guide":false,"message":"Tabbed preview disabled. Applies to newly opened windows.","ok":true})");
  EXPECT_EQ(call("POST", "/_settings/action", R"({"action":"set_tabs","enabled":true})")["message"],
            "Tabbed preview enabled. Applies to newly opened windows.");
  EXPECT_EQ(call("POST", "/_settings/action", R"({"action":"set_history","enabled":false})")["message"],
            "Saved. Applies to newly opened windows.");
  const auto after = call("GET", "/_settings/status");
  EXPECT_EQ(after["tabs_enabled"], true);
  EXPECT_EQ(after["history_enabled"], false);
  EXPECT_EQ(next_event(), "") << "switches tell no page";

  // Refused in turn: a missing switch value, an action in the wrong case, a text instead of a
  // boolean, a missing action and a repeated key.
  for (const char* refused : {R"({"action":"set_tabs"})", R"({"action":"Set_tabs","enabled":true})",
                              R"({"action":"set_files","enabled":"yes"})", R"({"enabled":true})",
                              R"({"action":"set_files","action":"set_files","enabled":true})"}) {
    call("POST", "/_settings/action", refused, 422);
  }
  EXPECT_FALSE(stored_config()["ui"].contains("files_enabled"));
}

TEST_F(SettingsRoutes, DesktopActionsReportTheOperationsOutcome) {
  // Not handed over by the shell: a failure that says so.
  auto answer = call("POST", "/_settings/action", R"({"action":"install_ctx","enabled":true})");
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["message"], "Failed: install_context_menu is not available in this build yet");
  EXPECT_FALSE(answer.contains("guide"));
  // Unbinding has a route of its own, and like the actions it reports failure in the body while
  // the status stays 200.
  EXPECT_EQ(call("POST", "/_unbind")["ok"], false);

  // One operation fails on purpose: its error text must come back after "Failed: ", and that
  // answer has no guide member.
  set_desktop_integration({.install_context_menu = [] { return DesktopResult{}; },
                           .uninstall_context_menu = [] { return DesktopResult{std::unexpect, "access denied"}; },
                           .unset_default_association = [] { return DesktopResult{}; },
                           .read_open_command = [] { return std::optional<std::string>("/opt/quelto"); }});
  EXPECT_EQ(call("POST", "/_settings/action", R"({"action":"install_ctx"})").dump(),
            R"({"guide":false,"message":"Context menu added","ok":true})");
  EXPECT_EQ(call("POST", "/_settings/action", R"({"action":"uninstall_ctx"})").dump(),
            R"({"message":"Failed: access denied","ok":false})");
  EXPECT_EQ(call("POST", "/_unbind").dump(), R"({"message":"Unbound","ok":true})");
  EXPECT_EQ(call("GET", "/_settings/status")["bound_exe"], "/opt/quelto");
  // The callbacks would otherwise reach later tests, while the first half of this one and the null
  // bound_exe in the status test need an empty integration.
  set_desktop_integration({});
}

TEST_F(SettingsRoutes, LanguageCodesAreTakenExactly) {
  const struct {
    std::string body;
    const char* error;
  } refused[] = {
      {R"({"lang":"EN"})", "unsupported lang"}, {R"({"lang":"zh"})", "unsupported lang"},
      {R"({"lang":"en-US"})", "unsupported lang"}, {R"({"lang":5})", "missing lang"},
      {R"({})", "missing lang"},                  {R"(["en"])", "missing lang"},
      {"lang=en", "invalid json"},                {"", "invalid json"},
  };
  // Text that does not parse, the empty body included, is "invalid json". Valid JSON without a
  // text under lang, such as 5 or an array, is "missing lang".
  for (const auto& c : refused) {
    EXPECT_EQ(call("POST", "/api/lang", c.body).dump(), nlohmann::json({{"error", c.error}, {"ok", false}}).dump())
        << c.body;
  }
  // None of the refused bodies may have written the configuration or told the page.
  EXPECT_TRUE(stored_config().is_null());
  EXPECT_EQ(next_event(), "");

  // Any content type: the body is read as JSON all the same.
  auto request = server.authorised("POST", "/api/lang");
  request.header("content-type", "text/plain").body = R"({"lang":"zh-TW"})";
  EXPECT_EQ(server.send(request).body, R"({"follow_system":false,"lang":"zh-TW","ok":true})");
  EXPECT_EQ(current_lang_code(), "zh-TW");
  EXPECT_EQ(stored_config()["language"], "zh-TW");
  EXPECT_EQ(next_event(), "lang-changed:zh-TW");

  // The system language differs between machines, so the expected code is worked out here instead
  // of written down.
  const std::string system(lang_code_str(system_language()));
  EXPECT_EQ(call("POST", "/api/lang", R"({"lang":""})").dump(),
            nlohmann::json({{"follow_system", true}, {"lang", system}, {"ok", true}}).dump());
  // An empty code means following the system: null is stored, while the reply and the event carry
  // the language that results.
  EXPECT_TRUE(stored_config()["language"].is_null());
  EXPECT_EQ(call("GET", "/_settings/status")["language"], nullptr);
  EXPECT_EQ(next_event(), "lang-changed:" + system);
}

TEST_F(SettingsRoutes, TranslationScriptIsServedAsJavaScript) {
  const auto reply = send("GET", "/_i18n.js");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "application/javascript; charset=utf-8");
  EXPECT_NE(reply.body.find("__applyI18n"), std::string::npos);
}

}  // namespace
}  // namespace quelto
