/*
 * Writes chosen bytes to the configuration file in a temporary user folder, loads them, and
 * compares both the record and the bytes left on disk. Loading can write too: it creates a missing
 * file, and it rewrites one whose line break setting was off without a recorded choice. A file
 * that cannot be parsed or read gives the defaults and stays as it was. Saving writes the whole
 * record, so keys the record does not know are dropped.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <string>

#include "config/paths.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::read_file;
using testing::TempUserFolders;
using testing::write_file;

// The exact text of a default record: two-space indentation and no newline at the end. Some unset
// fields appear as null, such as language, while others are left out altogether, such as
// hard_soft_breaks_set, md_code_font and window_mon_x.
constexpr std::string_view kDefaultFile = R"({
  "md_backup": "",
  "editor": "",
  "editor_mode": {
    "snippets": {},
    "split_width": null
  },
  "window_width": 0,
  "window_height": 0,
  "window_x": 0,
  "window_y": 0,
  "window_maximized": false,
  "md_font": "",
  "hard_soft_breaks": true,
  "language": null,
  "theme": "",
  "last_update_check_ts": 0,
  "update_available_version": "",
  "update_url": "",
  "update_changelog": "",
  "update_setup_url": "",
  "update_setup_sha256": "",
  "ui": {
    "zoom_fs": null,
    "zoom_mw": null,
    "toc_width": null,
    "toc_tab": null,
    "toc_visible": null,
    "toc_gap": null,
    "toc_fs": null,
    "toc_arrow_fs": null,
    "color_scheme": null,
    "live_edit_toolbar": null,
    "shortcut_live_edit": null,
    "shortcut_dual_edit": null,
    "shortcut_external_edit": null,
    "history_enabled": null,
    "favorites_enabled": null,
    "code_lineno": null,
    "code_wrap": null,
    "edit_swapped": null,
    "corner_style": null
  },
  "feedback_pending_threads": [],
  "feedback_seen_reply_ids": [],
  "feedback_reply_show_counts": {}
})";

class ConfigFileTest : public ::testing::Test {
 protected:
  // Must stay above file_. Members are initialised in declaration order, and config_file_path()
  // reads environment variables that this object has to set first.
  TempUserFolders folders_;
  const std::filesystem::path file_ = config_file_path();
};

TEST_F(ConfigFileTest, FirstLoadWritesTheDefaultRecord) {
  const AppConfig config = load_config();
  EXPECT_TRUE(config.hard_soft_breaks);
  // The effective value is true, but no choice by the user is recorded, and the two are kept
  // apart.
  EXPECT_FALSE(config.hard_soft_breaks_set.has_value());
  EXPECT_EQ(read_file(file_), kDefaultFile);

  // Settled now: the next load reads without writing (a compact copy stays compact).
  write_file(file_, R"({"hard_soft_breaks":true})");
  EXPECT_TRUE(load_config().hard_soft_breaks);
  EXPECT_EQ(read_file(file_), R"({"hard_soft_breaks":true})");
}

TEST_F(ConfigFileTest, LineBreakDefaultUntilTheUserChooses) {
  // A stored false without hard_soft_breaks_set does not count as a choice, so loading turns it
  // back to true and writes the file again, keeping the editor value.
  write_file(file_, R"({"hard_soft_breaks": false, "editor": "code"})");
  AppConfig config = load_config();
  EXPECT_TRUE(config.hard_soft_breaks);
  EXPECT_FALSE(config.hard_soft_breaks_set.has_value());
  const std::string written = read_file(file_);
  EXPECT_NE(written.find(R"("hard_soft_breaks": true)"), std::string::npos) << written;
  EXPECT_EQ(written.find("hard_soft_breaks_set"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("editor": "code")"), std::string::npos) << written;

  // With the choice recorded, the same false is respected, and the file is not even reformatted.
  const std::string chosen = R"({"hard_soft_breaks": false, "hard_soft_breaks_set": false})";
  write_file(file_, chosen);
  config = load_config();
  EXPECT_FALSE(config.hard_soft_breaks);
  EXPECT_EQ(config.hard_soft_breaks_set, false);
  EXPECT_EQ(read_file(file_), chosen);
}

TEST_F(ConfigFileTest, WriteRulesOfTheOptionalAndEmptyFields) {
  // window_mon_x is given without window_mon_y, which shows that the two optional fields are read
  // and written independently.
  write_file(file_, R"({"md_code_font": "Consolas", "window_mon_x": 1920, "hard_soft_breaks_set": true,
                        "surplus": {"any": [1, 2]}, "feedback_reply_show_counts": {"r1": 3}})");
  AppConfig config = load_config();
  EXPECT_EQ(config.md_code_font, "Consolas");
  EXPECT_EQ(config.window_mon_x, 1920);
  EXPECT_FALSE(config.window_mon_y.has_value());
  EXPECT_EQ(config.feedback_reply_show_counts.at("r1"), 3u);
  ASSERT_TRUE(save_config(config));
  std::string written = read_file(file_);
  EXPECT_NE(written.find(R"("md_code_font": "Consolas")"), std::string::npos);
  EXPECT_NE(written.find(R"("window_mon_x": 1920)"), std::string::npos);
  EXPECT_EQ(written.find("window_mon_y"), std::string::npos);
  EXPECT_NE(written.find(R"("hard_soft_breaks_set": true)"), std::string::npos);
  EXPECT_EQ(written.find("surplus"), std::string::npos);  // unknown top-level keys do not survive

  // An empty md_code_font removes its key on the next save, unlike md_font, which the default file
  // writes as an empty string.
  config.md_code_font.clear();
  config.language = "en";
  ASSERT_TRUE(save_config(config));
  written = read_file(file_);
  EXPECT_EQ(written.find("md_code_font"), std::string::npos);
  EXPECT_NE(written.find(R"("language": "en")"), std::string::npos);
}

TEST_F(ConfigFileTest, LanguageAbsentAndNullReadAlikeAndWriteNull) {
  // The two inputs differ only in whether the language key is there. After a save that difference
  // is gone, because an unset language is written as null.
  for (const char* text : {R"({"hard_soft_breaks_set": true})", R"({"hard_soft_breaks_set": true, "language": null})"}) {
    write_file(file_, text);
    const AppConfig config = load_config();
    EXPECT_FALSE(config.language.has_value()) << text;
    ASSERT_TRUE(save_config(config));
    EXPECT_NE(read_file(file_).find(R"("language": null)"), std::string::npos) << text;
  }
}

TEST_F(ConfigFileTest, FilesThatBreakARuleGiveTheDefaultsAndAreNotWritten) {
  // One broken rule spoils the whole file, even where other parts are readable. The cases include
  // a repeated key, numbers of the wrong sign or kind, 2147483648 as one more than a signed 32-bit
  // integer holds, null or a wrong type for a field, a byte order mark, text after the closing
  // brace, a byte that is not UTF-8, and an empty file.
  const std::string broken[] = {
      R"({"editor": "a", "editor": "b"})",
      R"({"window_width": -1})",
      R"({"window_width": 1.5})",
      R"({"window_x": 2147483648})",
      R"({"md_font": null})",
      R"({"ui": null})",
      R"({"ui": []})",
      R"({"editor_mode": {"snippets": null}})",
      R"({"feedback_seen_reply_ids": [1]})",
      R"([])",
      "\xEF\xBB\xBF{\"editor\": \"code\"}",
      R"({"editor": "code"} x)",
      "{\"editor\": \"\xff\"}",
      "",
  };
  for (const std::string& text : broken) {
    write_file(file_, text);
    const AppConfig config = load_config();
    // Several inputs do contain an editor value, so an empty one proves that nothing was taken
    // over from the part read before the error.
    EXPECT_EQ(config.editor, "") << text;
    EXPECT_TRUE(config.hard_soft_breaks) << text;
    // If loading saved the defaults here, the user's settings would be lost over a single typing
    // mistake.
    EXPECT_EQ(read_file(file_), text) << "overwritten: " << text;
    EXPECT_EQ(read_config_file().state, StateFileState::unparsable) << text;
  }
}

TEST_F(ConfigFileTest, AcceptedForms) {
  // editor_mode may also be an array, whose items are taken by position: first the snippets, then
  // the split width. Whitespace after the object and an unknown key holding null are accepted as
  // well.
  write_file(file_, "{\"editor\": \"code\", \"hard_soft_breaks_set\": true,\n"
                    "\"editor_mode\": [{\"sig\": \"-- me\"}, 640], \"unknown\": null} \n\t\r\n");
  const AppConfig config = load_config();
  EXPECT_EQ(config.editor, "code");
  EXPECT_EQ(config.editor_mode.snippets.at("sig"), "-- me");
  EXPECT_EQ(config.editor_mode.split_width, 640u);
}

TEST_F(ConfigFileTest, UnreadableFileIsLeftAlone) {
  std::filesystem::create_directories(file_);  // a folder where the file should be
  // Unreadable is a state of its own, separate from unparsable, and carries the system's error
  // text.
  const ConfigFileRead read = read_config_file();
  EXPECT_EQ(read.state, StateFileState::unreadable);
  EXPECT_EQ(read.problem, "Is a directory");
  EXPECT_TRUE(load_config().hard_soft_breaks);
  // An empty folder afterwards shows that loading did not try to write a default file into it.
  EXPECT_TRUE(std::filesystem::is_empty(file_));
}

TEST_F(ConfigFileTest, SaveReplacesTheFileAndLeavesNoTemporaryFiles) {
  AppConfig config;
  config.md_backup = "txtfile";
  config.editor = "first";
  ASSERT_TRUE(save_config(config));
  config.editor = "second";
  ASSERT_TRUE(save_config(config));
  EXPECT_EQ(load_config().editor, "second");
  EXPECT_EQ(load_md_backup(), "txtfile");
  // A leftover from either save would show up here under another name.
  for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "config.json");
  }
}

TEST_F(ConfigFileTest, SaveFailsWhereAFileStandsInPlaceOfTheFolder) {
  // A regular file takes the place of the folder that would hold config.json, so the save has to
  // report the error and leave that file alone.
  write_file(folders_.roaming() / "quelto", "in the way");
  const auto saved = save_config(AppConfig{});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Not a directory");
  EXPECT_EQ(read_file(folders_.roaming() / "quelto"), "in the way");
}

}  // namespace
}  // namespace quelto
