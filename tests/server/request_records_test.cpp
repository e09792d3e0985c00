// What the request records hold once decoded, and the rejections of the settings bodies, which have
// rules of their own (a tag that may come last, "clear" apart from "not given").
#include <gtest/gtest.h>

#include "server/bodies/edit_bodies.h"
#include "server/bodies/ext_bodies.h"
#include "server/bodies/settings_bodies.h"
#include "server/bodies/support_bodies.h"
#include "server/bodies/tab_document_bodies.h"
#include "server/route_table.h"

namespace quelto {
namespace {

// The codecs add this prefix themselves, so the tables below list only what follows it.
const std::string kRejectionStart = "Failed to deserialize the JSON body into the target type: ";

// The main table's codec for the path's body.
const BodyCodec& codec_for(std::string_view path) {
  // Rows without a decoder are passed over even when the path matches. The result refers into the
  // table, so main_routes() must hand out rows that outlive this loop.
  for (const auto& route : main_routes())
    if (route.path == path && route.body.decode) return route.body;
  throw std::logic_error("no body for " + std::string(path));
}

template <class T>
T decoded(std::string_view path, std::string_view body) {
  // A failed decode is recorded as a test failure and replaced by a default T, so the remaining
  // checks still run. T must be exactly the record the codec builds, or any_cast throws.
  auto result = codec_for(path).decode(body);
  if (!result) ADD_FAILURE() << path << " " << body << ": " << result.error().text;
  return result ? std::any_cast<T>(*result) : T{};
}

std::string rejection(std::string_view path, std::string_view body) {
  // An unexpected success gives "<decoded>", which equals no expected text, so the mistake shows
  // in the comparison.
  auto result = codec_for(path).decode(body);
  return result ? "<decoded>" : result.error().text;
}

TEST(SettingsActionBody, ObjectAndArrayForms) {
  using Kind = SettingsAction::Kind;
  struct Case {
    std::string body;
    SettingsAction expected;
  };
  // "enabled" counts only for the actions that take it. install_ctx drops a given true, and
  // unset_default does not even mind a wrong type or the name given twice. In the array form the
  // action comes first and its value after it.
  const Case cases[] = {
      {R"({"action":"set_tabs","enabled":false})", {Kind::set_tabs, false}},
      {R"({"enabled":true,"action":"set_tabs"})", {Kind::set_tabs, true}},
      {R"({"action":"install_ctx","enabled":true,"x":[1]})", {Kind::install_ctx, false}},
      {R"({"action":"unset_default","enabled":"x","enabled":1})", {Kind::unset_default, false}},
      {R"(["set_history",true])", {Kind::set_history, true}},
      {R"(["set_default"])", {Kind::set_default, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded<SettingsAction>("/_settings/action", c.body), c.expected) << c.body;
}

TEST(SettingsActionBody, Rejections) {
  struct Case {
    std::string body;
    std::string text;
  };
  // The action may come last, so "enabled" is judged only once the whole object is read; its
  // faults are placed at the closing brace and carry no field path. The bad "no" ends at column 35
  // but is reported at 36. Faults of the tag are found at once: a second "action" is reported
  // where its name ends, at column 30. In ["set_history"] the length is 0, since the tag itself is
  // not counted.
  const Case cases[] = {
      {R"({"action":"set_tabs"})", "missing field `enabled` at line 1 column 21"},
      {R"({"action":"set_tabs","enabled":"no"})", R"(invalid type: string "no", expected a boolean at line 1 column 36)"},
      {R"({"action":"set_tabs","enabled":true,"enabled":false})", "duplicate field `enabled` at line 1 column 52"},
      {R"({"action":"Set_Tabs","enabled":true})",
       "action: unknown variant `Set_Tabs`, expected one of `install_ctx`, `uninstall_ctx`, `set_default`, "
       "`unset_default`, `set_history`, `set_favorites`, `set_files`, `set_link_preview`, `set_tabs` at line 1 column 20"},
      {R"({"enabled":true})", "missing field `action` at line 1 column 16"},
      {R"({"action":3})", "action: invalid type: integer `3`, expected variant identifier at line 1 column 11"},
      {R"({"action":"set_files","action":"set_files"})", "duplicate field `action` at line 1 column 30"},
      {R"(["set_history"])",
       "invalid length 0, expected struct variant SettingsAction::set_history with 1 element at line 1 column 15"},
      {R"(["set_history",true,1,2])", "invalid length 2, expected 1 element in sequence at line 1 column 24"},
      {R"(["set_default",1])", "invalid length 1, expected 0 elements in sequence at line 1 column 17"},
      {"7", "invalid type: integer `7`, expected internally tagged enum SettingsAction at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(rejection("/_settings/action", c.body), kRejectionStart + c.text) << c.body;
}

TEST(UiSettingsPatchBody, NotGivenClearAndSet) {
  using State = quelto::json::Nullable<std::string>::State;
  auto empty = decoded<UiSettingsPatch>("/_ui/settings", "{}");
  EXPECT_FALSE(empty.zoom_fs || empty.shortcut_preset || empty.history_interval_secs);
  EXPECT_EQ(empty.shortcut_reload.state, State::not_given);

  // shortcut_reload and shortcut_preset are both sent as null but differ in type: the first
  // becomes clear, the second reads as if it had not been sent. An empty string is a value of its
  // own, not a clear.
  auto patch = decoded<UiSettingsPatch>(
      "/_ui/settings",
      R"({"shortcut_reload":null,"shortcut_preset":null,"shortcut_link":"","zoom_fs":1,"toc_gap":-12,)"
      R"("history_interval_secs":0,"history_enabled":false})");
  EXPECT_EQ(patch.shortcut_reload.state, State::clear);
  EXPECT_EQ(patch.shortcut_link.state, State::set);
  EXPECT_EQ(patch.shortcut_link.value, "");
  EXPECT_FALSE(patch.shortcut_preset);
  // The integer 1 is accepted for a floating-point field, while toc_width below accepts no
  // fraction.
  EXPECT_EQ(patch.zoom_fs, 1.0);
  EXPECT_EQ(patch.toc_gap, -12);
  // 0 is a given value, distinct from the empty optional of the first patch.
  EXPECT_EQ(patch.history_interval_secs, 0u);

  EXPECT_EQ(rejection("/_ui/settings", R"({"toc_width":-5})"),
            kRejectionStart + "toc_width: invalid value: integer `-5`, expected u32 at line 1 column 15");
  EXPECT_EQ(rejection("/_ui/settings", R"({"toc_width":12.5})"),
            kRejectionStart + "toc_width: invalid type: floating point `12.5`, expected u32 at line 1 column 17");
  EXPECT_EQ(rejection("/_ui/settings", R"({"shortcut_quote":3})"),
            kRejectionStart + "shortcut_quote: invalid type: integer `3`, expected a string at line 1 column 19");
  // As an object the patch may be empty; as an array it may not.
  EXPECT_EQ(rejection("/_ui/settings", "[]"),
            kRejectionStart + "invalid length 0, expected struct UiSettingsPatch with 41 elements at line 1 column 2");
}

TEST(SettingsBodies, SmallRecords) {
  auto position = decoded<PositionSetRequest>("/_position", R"({"y":120,"ratio":0.25})");
  EXPECT_EQ(position.y, 120.0);
  // flush and path may be left out, while y alone is not enough: ratio is required.
  EXPECT_FALSE(position.flush || position.path);
  EXPECT_EQ(rejection("/_position", R"({"y":120})"), kRejectionStart + "missing field `ratio` at line 1 column 9");
  EXPECT_EQ(rejection("/_position", R"({"y":"120","ratio":0})"),
            kRejectionStart + R"(y: invalid type: string "120", expected f64 at line 1 column 10)");
  EXPECT_EQ(rejection("/_position", "[1]"),
            kRejectionStart + "invalid length 1, expected struct PositionSetRequest with 4 elements at line 1 column 3");
  // All three bodies leave both fonts unset. Unlike UiSettingsPatch, this record accepts an empty
  // array.
  for (std::string_view body : {"{}", "[]", R"({"md_font":null})"}) {
    auto fonts = decoded<FontConfigRequest>("/_font_config", body);
    EXPECT_FALSE(fonts.md_font || fonts.md_code_font) << body;
  }
  EXPECT_EQ(rejection("/_linebreak", R"({"hard_soft_breaks":1})"),
            kRejectionStart + "hard_soft_breaks: invalid type: integer `1`, expected a boolean at line 1 column 21");
  EXPECT_EQ(rejection("/_editor", "[]"),
            kRejectionStart + "invalid length 0, expected struct EditorSetRequest with 1 element at line 1 column 2");
}

TEST(TabAndDocumentBodies, DecodedValues) {
  // A null line reads as no line.
  EXPECT_EQ(decoded<TabPathBody>("/_tabs/open", R"({"path":"a.md","line":null})").line, std::nullopt);
  // The array form fills path first and then line.
  auto activated = decoded<TabPathBody>("/_tabs/activate", R"(["a.md",7])");
  EXPECT_EQ(activated.path, "a.md");
  EXPECT_EQ(activated.line, 7u);
  EXPECT_EQ(rejection("/_tabs/open", R"({"path":"a.md","line":-1})"),
            kRejectionStart + "line: invalid value: integer `-1`, expected u32 at line 1 column 24");
  EXPECT_EQ(rejection("/_tabs/activate", "[]"),
            kRejectionStart + "invalid length 0, expected struct TabPathBody with 2 elements at line 1 column 2");
  // Version ids are signed 64-bit integers, so -3 decodes, while 12.0 is refused for its spelling
  // although its value is whole.
  EXPECT_EQ(decoded<VersionIdRequest>("/_versions/restore", R"({"id":-3})").id, -3);
  EXPECT_EQ(rejection("/_versions/content", R"({"id":12.0})"),
            kRejectionStart + "id: invalid type: floating point `12.0`, expected i64 at line 1 column 10");
  // note is a plain string, so null is a type error instead of an absent value.
  EXPECT_EQ(rejection("/_versions/note", R"({"id":4,"note":null})"),
            kRejectionStart + "note: invalid type: null, expected a string at line 1 column 19");
  EXPECT_EQ(rejection("/_fscreate", R"({"dir":"C:\\d","name":"x"})"),
            kRejectionStart + "missing field `kind` at line 1 column 26");
  EXPECT_EQ(decoded<HistoryRemoveRequest>("/_history/remove", R"({"path":"a.md"})").day, std::nullopt);
  auto favorite = decoded<FavoriteToggleRequest>("/_favorite", R"({"path":"C:\\x","kind":"dir"})");
  EXPECT_EQ(favorite.path, "C:\\x");
  EXPECT_EQ(favorite.kind, "dir");
  // A missing text becomes the empty string, not an error.
  auto select = decoded<LiveSelectRequest>("/_live/select", R"({"line_start":3,"line_end":5})");
  EXPECT_EQ(select.text, "");
  EXPECT_EQ(rejection("/_newmd", R"({"name":"a","name":"b"})"),
            kRejectionStart + "duplicate field `name` at line 1 column 18");
}

TEST(EditAndSupportBodies, DecodedValues) {
  // The render route shares the save route's record. Flags stay optional: manual is true because
  // it was sent, and final is unset.
  auto save = decoded<EditorSaveRequest>("/_edit/render", R"({"content":"x","start":2,"end":9,"manual":true})");
  EXPECT_EQ(save.start, 2u);
  EXPECT_EQ(save.end, 9u);
  EXPECT_EQ(save.manual, true);
  EXPECT_EQ(save.final, std::nullopt);
  auto snippets = decoded<EditorConfigRequest>("/_edit/config", R"({"snippets":{"a":"1","a":"2"}})").snippets;
  // snippets is a map, not a record, so a repeated key is no error and the later value wins.
  EXPECT_EQ(snippets.at("a"), "2");
  auto ext = decoded<ExtApiBody>("/_ext/api", R"({"op":"setting_set","template":"t","value":{"b":1,"a":[2]}})");
  // The JSON name "template" is a C++ keyword and cannot name a member.
  EXPECT_EQ(ext.template_text, "t");
  // The nested JSON is kept whole; its keys come out sorted because nlohmann::json orders objects
  // by key.
  EXPECT_EQ(ext.value.dump(), R"({"a":[2],"b":1})");
  // Without a value the field holds JSON null.
  EXPECT_EQ(decoded<ExtApiBody>("/_ext/api", R"(["list"])").value, nullptr);
  auto submit = decoded<FeedbackSubmitReq>(
      "/_feedback/submit", R"({"kind":"bug","content":"c","attachments":[{"name":"a","mime":"m","data":"d"}]})");
  ASSERT_EQ(submit.attachments.size(), 1u);
  EXPECT_EQ(submit.attachments[0].mime, "m");
  auto download = decoded<UpdateDownloadRequest>("/_update/download", "[]");
  // The joined text is empty only when all three fields are.
  EXPECT_EQ(download.url + download.version + download.sha256, "");
}

}  // namespace
}  // namespace quelto
