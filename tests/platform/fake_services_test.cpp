// The fakes as tests outside the process see them: journal lines and scripted answers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/dialogs.h"
#include "platform/fake_script.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "support/journal_lines.h"
#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using namespace std::chrono_literals;
using testing::journal_lines;
using testing::ScopedEnv;
using testing::TempDir;

// Points the services at the fakes and gives each test its own journal and script paths. The
// script file is not created here; a test writes it when it needs answers.
class FakeServicesTest : public ::testing::Test {
 protected:
  // Must be declared first: the two paths are built from it and env_ from them. Destruction runs
  // in reverse, so the variables go before the folder they point into.
  TempDir dir_;
  std::filesystem::path journal_ = dir_.path() / "journal.jsonl";
  std::filesystem::path script_ = dir_.path() / "script.json";
  ScopedEnv env_{{"QUELTO_PLATFORM", "fake"},
                 {"QUELTO_PLATFORM_JOURNAL", journal_.string()},
                 {"QUELTO_PLATFORM_SCRIPT", script_.string()}};
};

TEST_F(FakeServicesTest, SpawnIsJournalledAndStartsNothing) {
  // A key is service, call and program. Only xdg-open has an answer here, and a plain string is
  // the error the call returns; the spawn of touch has none and succeeds.
  testing::write_file(script_, R"({"process.spawn:xdg-open": "cannot start xdg-open: not found"})");
  const std::vector<std::string> editor{"/usr/bin/touch", (dir_.path() / "never").string()};
  ASSERT_TRUE(spawn_detached(editor, {{"QUELTO_NEW_FILE", "1"}}).has_value());
  const std::vector<std::string> opener{"xdg-open", "https://example.org"};
  EXPECT_EQ(spawn_detached(opener).error(), "cannot start xdg-open: not found");
  // A real touch would have created this file.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "never"));
  const auto lines = journal_lines(journal_);
  ASSERT_EQ(lines.size(), 2u);
  // The expected text is parsed and dumped again, so its spacing does not matter, but an extra or
  // missing field does.
  EXPECT_EQ(lines[0].dump(),
            nlohmann::json::parse(R"({"service":"process","call":"spawn","argv":["/usr/bin/touch",")" +
                                  (dir_.path() / "never").string() + R"("],"env":{"QUELTO_NEW_FILE":"1"}})")
                .dump());
  // The failed spawn is in the journal as well.
  EXPECT_EQ(lines[1]["argv"][1], "https://example.org");
}

TEST_F(FakeServicesTest, AnotherInstanceIsThisExecutableWithCanonicalPaths) {
  testing::write_file(dir_.path() / "-rf.md", "x");
  // The name starts with a dash and the path has a "." in it. The canonical path begins with '/',
  // so the new instance cannot take it for an option.
  const auto document = path_argument(dir_.path() / "." / "-rf.md");
  ASSERT_TRUE(document.has_value());
  ASSERT_TRUE(start_own_instance(std::vector<std::string>{*document}, {{"QUELTO_NEW_FILE", "2"}}));
  const auto line = journal_lines(journal_).at(0);
  EXPECT_EQ(line["argv"], nlohmann::json({own_exe_path().string(), (std::filesystem::canonical(dir_.path()) / "-rf.md").string()}));
  EXPECT_EQ(line["env"]["QUELTO_NEW_FILE"], "2");
}

TEST_F(FakeServicesTest, CaptureAnswersFromTheScriptQueueThenFailsToStart) {
  // An array is a queue, one answer for each call: an object is a finished run, a string a failure
  // to start.
  testing::write_file(script_, R"({"process.capture:whoami": [{"stdout": "Mandatory Label\n", "exit_code": 0},
                                                                "access denied"]})");
  const std::vector<std::string> whoami{"whoami", "/groups"};
  const auto first = run_and_capture(whoami, 1s);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->output, "Mandatory Label\n");
  EXPECT_EQ(run_and_capture(whoami, 1s).error(), "access denied");
  // Unlike a spawn, a capture without an answer fails.
  EXPECT_FALSE(run_and_capture(whoami, 1s).has_value());  // the queue is used up
  EXPECT_EQ(journal_lines(journal_).at(0)["timeout_ms"], 1000);
}

TEST_F(FakeServicesTest, EnvironmentAnswersComeFirst) {
  // The variable's name is the key in upper case after a fixed prefix, with the dot turned into an
  // underscore.
  EXPECT_EQ(scripted_answer_variable("dialog.open_file"), "QUELTO_FAKE_DIALOG_OPEN_FILE");
  testing::write_file(script_, R"({"dialog.open_file": "/from/script.md"})");
  EXPECT_EQ(scripted_text("dialog.open_file"), "/from/script.md");
  // Set only now, so the lookup above could see just the script; the same key then gives the
  // variable's value.
  ScopedEnv answer{{"QUELTO_FAKE_DIALOG_OPEN_FILE", "/from/env.md"}};
  EXPECT_EQ(scripted_text("dialog.open_file"), "/from/env.md");
}

TEST_F(FakeServicesTest, DialogsCancelUnlessScriptedAndNeverWait) {
  const OpenFileRequest open{.title = "Open", .filters = {{"Markdown (*.md; *.markdown)", {"*.md", "*.markdown"}}}};
  // There is no script file yet, so these three calls get the cancelled result at once.
  EXPECT_EQ(open_file_dialog(open), std::nullopt);
  EXPECT_EQ(pick_folder_dialog("Folder"), std::nullopt);
  EXPECT_EQ(message_box({.text = "Sure?", .caption = "quelto", .buttons = MessageBoxButtons::yes_no}),
            MessageBoxAnswer::cancel);

  // Written after the first calls, yet the next ones must use it.
  testing::write_file(script_, R"({"dialog.open_file": ["/docs/a.md", ""], "dialog.save_file": "/out/a.pdf",
                                    "dialog.message_box": ["yes", "no", "maybe"]})");
  EXPECT_EQ(open_file_dialog(open), std::filesystem::path("/docs/a.md"));
  EXPECT_EQ(open_file_dialog(open), std::nullopt);  // an empty answer cancels
  EXPECT_EQ(save_file_dialog({.title = "Save", .folder = "/docs", .file_name = "a.pdf"}), std::filesystem::path("/out/a.pdf"));
  const MessageBoxRequest question{.text = "Sure?", .caption = "quelto", .buttons = MessageBoxButtons::yes_no};
  EXPECT_EQ(message_box(question), MessageBoxAnswer::yes);
  EXPECT_EQ(message_box(question), MessageBoxAnswer::no);
  EXPECT_EQ(message_box(question), MessageBoxAnswer::cancel);  // not an answer a box can give

  const auto lines = journal_lines(journal_);
  // Three unscripted calls, two for opening, one for saving and three message boxes make nine; the
  // save is therefore at index 5. Cancelled dialogs are counted too.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].dump(), nlohmann::json::parse(R"j({"service":"dialog","call":"open_file","title":"Open",
      "filters":[{"name":"Markdown (*.md; *.markdown)","patterns":["*.md","*.markdown"]}]})j").dump());
  EXPECT_EQ(lines[5]["call"], "save_file");
  EXPECT_EQ(lines[5]["folder"], "/docs");
  EXPECT_EQ(lines[5]["file_name"], "a.pdf");
}

TEST_F(FakeServicesTest, ShellCallsAreJournalled) {
  // With no script file, shell calls succeed, the reverse of the dialogs' default.
  ASSERT_TRUE(shell_open("https://example.org/?q=a b"));
  ASSERT_TRUE(reveal_in_file_manager("/docs/a.md"));
  const std::vector<std::filesystem::path> files{"/docs/a b.md"};
  ASSERT_TRUE(set_clipboard_files(files));
  ASSERT_TRUE(notify("quelto", "saved"));
  testing::write_file(script_, R"({"shell.open": "xdg-open is not installed"})");
  EXPECT_EQ(shell_open("/docs").error(), "xdg-open is not installed");

  const auto lines = journal_lines(journal_);
  // Four successful calls and the failed open.
  ASSERT_EQ(lines.size(), 5u);
  // The target is recorded as passed, with its space; only the clipboard's file URIs below are
  // percent-encoded, each ended by "\r\n".
  EXPECT_EQ(lines[0]["target"], "https://example.org/?q=a b");
  EXPECT_EQ(lines[1]["call"], "reveal");
  EXPECT_EQ(lines[2]["uris"], "file:///docs/a%20b.md\r\n");
  EXPECT_EQ(lines[3]["body"], "saved");
}

}  // namespace
}  // namespace quelto::platform
