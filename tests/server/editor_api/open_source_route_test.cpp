/*
 * Posts selected text to /_open-source on a test server and checks which program would be started,
 * at which line of the document. The fixture opens one tab with a document and one without, and
 * points the platform layer at a fake. A test then has two results to compare: the HTTP reply and
 * the spawn entries that started() reads back from the journal. A script file makes named programs
 * fail, while environment variables and the settings file supply the editor choices. The journal
 * grows across requests, so a test that checks the whole list removes it in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HttpReply;
using testing::write_file;

// The fake platform journals every program start instead of running it.
class OpenSourceRoute : public ::testing::Test {
 protected:
  OpenSourceRoute() {
    write_file(document(), "# Title\n\nSome **Hello** _world_ text\n");
    testing::add_tab(server.state(), document().string());
    testing::add_tab(server.state());
  }

  fs::path document() const { return dir.path() / "my doc.md"; }

  HttpReply open(const std::string& text, int tab = 1) const {
    auto request = server.authorised("POST", "/_open-source");
    // The tab id is the last header that authorised() sets, so it has to be replaced before
    // content-type is added behind it.
    request.headers.back().second = std::to_string(tab);
    request.header("content-type", "application/json");
    request.body = json({{"text", text}}).dump();
    return server.send(request);
  }

  std::vector<json> started() const {
    std::vector<json> argvs;
    if (!fs::exists(journal)) return argvs;
    std::istringstream lines(testing::read_file(journal));
    for (std::string line; std::getline(lines, line);) {
      const json entry = json::parse(line);
      // Keeps the order of the starts and drops journal entries for other platform calls.
      if (entry["call"] == "spawn") argvs.push_back(entry["argv"]);
    }
    return argvs;
  }

  testing::TempUserFolders folders;
  testing::TempDir dir;
  testing::TempDir programs;
  fs::path journal = dir.path() / "journal.jsonl";
  fs::path script = dir.path() / "script.json";
  // Members are built in declaration order: journal and script need dir, and the server below has
  // to start with these variables already set.
  testing::ScopedEnv env{{"QUELTO_PLATFORM", "fake"},
                         {"QUELTO_PLATFORM_JOURNAL", journal.string()},
                         {"QUELTO_PLATFORM_SCRIPT", script.string()},
                         {"MD_EDITOR", std::nullopt},
                         {"VISUAL", std::nullopt},
                         {"EDITOR", std::nullopt},
                         {"PATH", programs.path().string()}};  // no editor of the machine's own
  testing::TestServer server{0};
};

// Placeholders are filled in after the command is split, so the path's space does not break it.
// Without placeholders, path and line are appended as two arguments. No shell is involved:
// ";touch" merely sticks to the path.
TEST_F(OpenSourceRoute, MdEditorFormsStartArgvOnly) {
  const std::string path = document().string();
  struct Case {
    std::string md_editor;
    json argv;
  } cases[] = {
      {R"("/opt/My Editor/ed" -g {file}:{line})", {"/opt/My Editor/ed", "-g", path + ":3"}},
      {"vim", {"vim", path, "3"}},
      {"  emacs  -nw ", {"emacs", "-nw", path, "3"}},
      {"ed {file};touch /tmp/x", {"ed", path + ";touch", "/tmp/x"}},
  };
  for (const Case& c : cases) {
    fs::remove(journal);
    testing::ScopedEnv editor{{"MD_EDITOR", c.md_editor}};
    const HttpReply reply = open("Hello world");
    EXPECT_EQ(reply.body, R"({"line":3,"ok":true})") << c.md_editor;
    EXPECT_EQ(started(), std::vector<json>{c.argv}) << c.md_editor;
  }
}

TEST_F(OpenSourceRoute, FailedChoicesFallThroughToTheConfiguredEditorThenNotepad) {
  const std::string path = document().string();
  testing::ScopedEnv editor{{"MD_EDITOR", "vim"}};
  // A key names the program whose start fails, and its value is the error message.
  write_file(script, R"({"process.spawn:vim": "no vim", "process.spawn:gedit": "no gedit"})");
  write_file(config_file_path(), R"({"editor":"gedit --new-window"})");
  EXPECT_EQ(open("").body, R"({"line":1,"ok":true})");
  // Failed starts are journalled too, so the list shows the order tried: $MD_EDITOR, the
  // configured editor, then notepad, which gets no line.
  EXPECT_EQ(started(), (std::vector<json>{{"vim", path, "1"}, {"gedit", "--new-window", path, "1"}, {"notepad", path}}));
  fs::remove(journal);
  write_file(config_file_path(), R"({"editor":"notepad"})");
  EXPECT_EQ(open("nowhere in it").body, R"({"line":1,"ok":true})");
  EXPECT_EQ(started().back(), json({"notepad", path}));
}

// Where no known editor is installed (a Linux desktop): the user's $VISUAL or $EDITOR in the
// desktop's terminal, then a desktop editor, each at the line.
TEST_F(OpenSourceRoute, WithoutAKnownEditorTheUsersOwnThenADesktopEditorOpensAtTheLine) {
  const std::string path = document().string();
  const auto install = [&](const char* program) {
    write_file(programs.path() / program, "#!/bin/sh\n");
    fs::permissions(programs.path() / program, fs::perms::owner_all);
  };
  install("x-terminal-emulator");
  install("kate");
  {
    // Kate is installed as well, so this shows that $EDITOR goes first. Once the block ends the
    // variable is restored, and the same request reaches kate.
    testing::ScopedEnv own{{"EDITOR", "nano"}};
    EXPECT_EQ(open("Hello world").body, R"({"line":3,"ok":true})");
    EXPECT_EQ(started().back(), json({"x-terminal-emulator", "-e", "nano", "+3", path}));
  }
  EXPECT_EQ(open("Hello world").body, R"({"line":3,"ok":true})");
  EXPECT_EQ(started().back(), json({"kate", "--line", "3", path}));
}

TEST_F(OpenSourceRoute, FailuresAnswer500WithTheMessage) {
  write_file(script, R"({"process.spawn:notepad": "no notepad"})");
  const HttpReply failed = open("Title");
  EXPECT_EQ(failed.status, 500u);
  const json body = json::parse(failed.body);
  EXPECT_EQ(body["ok"], false);
  EXPECT_NE(body["error"].get<std::string>().find("no notepad"), std::string::npos);
  // A tab without a document cannot be read, and no editor is started for it.
  fs::remove(journal);
  const HttpReply unreadable = open("Title", 2);
  EXPECT_EQ(unreadable.status, 500u);
  EXPECT_EQ(json::parse(unreadable.body)["ok"], false);
  EXPECT_TRUE(started().empty());
}

}  // namespace
}  // namespace quelto
