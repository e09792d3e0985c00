// The entry as a user meets it: the real binary, its exact output and exit codes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::BinaryRun;
using testing::TempDir;

// Compared byte for byte with standard output, so the blank lines at the end and the single space
// before the environment heading count too.
const std::string kChineseUsage =
    "quelto\n\n"
    "用法:\n"
    "    quelto <markdown文件>      启动预览服务并打开窗口\n"
    "    quelto --install           安装右键菜单\n"
    "    quelto --uninstall         卸载右键菜单\n"
    "    quelto --settings          打开设置（欢迎对话框）\n"
    "    quelto --unbind            取消 .md 默认关联\n"
    "    quelto --help              显示此帮助\n\n"
    " 环境变量:\n"
    "     PORT=<端口>                    服务器端口（默认：从 8858 起第一个空闲端口）\n"
    "     MD_HTML=1                      将 .html 输出到 .md 所在目录\n"
    "     MD_HTML_OUTPUT=<路径>          将 .html 输出到指定路径\n\n"
    "示例:\n"
    "    quelto demo.md\n"
    "    set PORT=8080 && quelto demo.md\n\n";

// Expected where the preparation ran and LANG is en_US.UTF-8, as for --bogus. A change to the
// options or their layout has to be made in both texts.
const std::string kEnglishUsage =
    "quelto\n\n"
    "Usage:\n"
    "    quelto <markdown-file>     Start preview server and open window\n"
    "    quelto --install           Install context menu\n"
    "    quelto --uninstall         Uninstall context menu\n"
    "    quelto --settings          Open settings (welcome dialog)\n"
    "    quelto --unbind            Remove .md default association\n"
    "    quelto --help              Show this help\n\n"
    " Environment variables:\n"
    "     PORT=<port>                    Server port (default: first free port from 8858)\n"
    "     MD_HTML=1                      Output .html to same directory as .md\n"
    "     MD_HTML_OUTPUT=<path>          Output .html to specified path\n\n"
    "Examples:\n"
    "    quelto demo.md\n"
    "    set PORT=8080 && quelto demo.md\n\n";

// Runs the real binary in a folder tree of its own for each test. The user folders, the journal,
// the mutex folder and the HTML output all lie below root_, so runs within one test share them
// while tests do not. A test that runs the binary more than once therefore has to remove whatever
// an earlier run left behind that would disturb its checks.
class AppMainBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(work());
    testing::write_file(work() / "a.md", "# A\n");
    testing::write_file(work() / "b.md", "# B\n");
  }

  // The tests pass relative names such as a.md, which stand for the files that SetUp writes here.
  std::filesystem::path work() const { return root_.path() / "work"; }
  std::filesystem::path local() const { return root_.path() / "local"; }
  std::filesystem::path roaming() const { return root_.path() / "roaming"; }
  std::filesystem::path journal() const { return root_.path() / "journal.jsonl"; }

  // An English system without a configured language; the browser runtime is the given path.
  BinaryRun run(const std::vector<std::string>& arguments, std::vector<std::pair<std::string, std::string>> extra = {},
                std::string chromium = "/bin/true") {
    // The user folders point below root_, so that neither the configuration nor the language of
    // the machine running the tests decides the result.
    std::vector<std::pair<std::string, std::string>> environment{
        {"PATH", "/usr/bin:/bin"},
        {"LANG", "en_US.UTF-8"},
        {"HOME", root_.path().string()},
        {"APPDATA", roaming().string()},
        {"LOCALAPPDATA", local().string()},
        {"USERPROFILE", root_.path().string()},
        {"QUELTO_PLATFORM", "fake"},
        {"QUELTO_PLATFORM_JOURNAL", journal().string()},
        {"QUELTO_PLATFORM_MUTEX_DIR", (root_.path() / "mutex").string()},
        {"QUELTO_CHROMIUM", chromium},
        {"MD_HTML_OUTPUT", (root_.path() / "out.html").string()}};
    // Appended after the defaults, not merged: a name that is already in the list above would
    // appear twice. The callers here pass only names that are not in it.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return testing::run_binary(QUELTO_BINARY, arguments, environment, work());
  }

  // Gives one JSON value for each journal line, in file order. A line that is not valid JSON, even
  // an empty one, makes parse throw and fails the test.
  std::vector<nlohmann::json> journal_lines() const {
    std::vector<nlohmann::json> lines;
    // A run that made no journal gives an empty list, so callers must check the size before they
    // index it.
    if (!std::filesystem::exists(journal())) return lines;
    std::istringstream text(testing::read_file(journal()));
    for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  TempDir root_;
};

// One row of the table below: out and err are compared as whole texts, not searched for a part.
struct ExpectedRun {
  // Needs at least one entry, since the loop takes the first as the label of the row.
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int exit_code;
  bool prepared;  // the start-up preparation ran (it loads, and so creates, config.json)
};

TEST_F(AppMainBinaryTest, UsageAndErrorTextsAndExitCodes) {
  // Options are matched with their case, so --Help is unknown and gives the usage with code 1. In
  // "--locate x a.md" the x is no number and stays behind as the file name, so the error names x
  // and not a.md. With two missing files, --diff names the first.
  const std::vector<ExpectedRun> cases{
      // Modes without the preparation speak Simplified Chinese whatever the system language.
      {{"--help"}, kChineseUsage, "", 0, false},
      {{"-h", "ignored"}, kChineseUsage, "", 0, false},
      {{"--feedback"}, "", "反馈中心已下线。\n", 0, false},
      {{"--bogus"}, kEnglishUsage, "", 1, true},
      {{"--Help"}, kEnglishUsage, "", 1, true},
      {{"-"}, kEnglishUsage, "", 1, true},
      {{"--new-window"}, "", "usage: quelto --new-window <file.md>\n", 1, false},
      {{"missing.md"}, "", "Error: file 'missing.md' does not exist\n", 1, true},
      {{"--locate", "x", "a.md"}, "", "Error: file 'x' does not exist\n", 1, true},
      {{"--new-window", "--locate=3", "gone.md"}, "", "Error: file 'gone.md' does not exist\n", 1, true},
      // Something is there, but nothing a document can be read from.
      {{"/dev/zero"}, "", "Error: '/dev/zero' is not a regular file\n", 1, true},
      {{"--diff", "a.md"}, "", "Usage: quelto --diff <fileA> <fileB>\n", 1, true},
      {{"--diff", "a.md", "missing.md"}, "", "Error: file 'missing.md' does not exist\n", 1, true},
      {{"--diff", "nope.md", "missing.md"}, "", "Error: file 'nope.md' does not exist\n", 1, true},
  };
  for (const ExpectedRun& expected : cases) {
    const std::string shown = expected.arguments.front();
    // Each row must start without config.json. Otherwise the file made for "-" would still be
    // there for the "--new-window" row, which expects no preparation.
    std::filesystem::remove_all(roaming());
    const BinaryRun actual = run(expected.arguments);
    EXPECT_EQ(actual.out, expected.out) << shown;
    EXPECT_EQ(actual.err, expected.err) << shown;
    EXPECT_EQ(actual.exit_code, expected.exit_code) << shown;
    EXPECT_EQ(std::filesystem::exists(roaming() / "quelto" / "config.json"), expected.prepared) << shown;
    // The local folder is not cleared between rows, so a live folder left by one row would make
    // the later ones fail as well.
    EXPECT_FALSE(std::filesystem::exists(local() / "quelto" / "live")) << shown;
  }
}

TEST_F(AppMainBinaryTest, ConfiguredLanguageSpeaksAfterThePreparation) {
  std::filesystem::create_directories(roaming() / "quelto");
  // Written before the start, with LANG still en_US.UTF-8: the Chinese error shows that the
  // configured language wins over the system's. The same argument gives the English text in the
  // table above.
  testing::write_file(roaming() / "quelto" / "config.json", R"({"language": "zh-CN"})");
  const BinaryRun missing = run({"missing.md"});
  EXPECT_EQ(missing.err, "错误: 文件 'missing.md' 不存在\n");
  EXPECT_EQ(missing.exit_code, 1);
}

TEST_F(AppMainBinaryTest, MissingBrowserRuntimeIsToldAndEndsWithoutAWindow) {
  // Declined: nothing opens. Accepted: the download page opens. Both end with code 0.
  for (const std::string answer : {"no", "yes"}) {
    // Lets lines[0] and the line count below speak of this round alone, without entries from the
    // previous answer.
    std::filesystem::remove(journal());
    const BinaryRun without_arguments = run({}, {{"QUELTO_FAKE_DIALOG_MESSAGE_BOX", answer}}, "/nonexistent/chromium");
    EXPECT_EQ(without_arguments.exit_code, 0) << answer;
    const auto lines = journal_lines();
    // Has to be ASSERT: with an empty journal, lines[0] below would read past the end of the
    // vector.
    ASSERT_GE(lines.size(), 1u) << answer;
    EXPECT_EQ(lines[0]["call"], "message_box");
    EXPECT_EQ(lines[0]["buttons"], "yes_no");
    EXPECT_EQ(lines[0]["caption"], "WebView2 Runtime Required - quelto");
    // The size is tested first, so lines[1] is read only when it exists. An accepted dialog must
    // leave exactly two calls, the message box and then the open.
    const bool opened = lines.size() == 2 && lines[1]["call"] == "open" &&
                        lines[1]["target"] == "https://packages.debian.org/bookworm/chromium";
    EXPECT_EQ(opened, answer == "yes");
  }
  // Comparing two existing files without a browser runtime also ends with code 0 and leaves
  // standard error empty.
  const BinaryRun diff = run({"--diff", "a.md", "b.md"}, {}, "/nonexistent/chromium");
  EXPECT_EQ(diff.exit_code, 0);
  EXPECT_EQ(diff.err, "");
}

// The window is closed at once: the control channel already holds the user's "close".
std::vector<std::pair<std::string, std::string>> closed_at_once(const std::filesystem::path& root) {
  // The callers pass this result as an argument of run, so the file is written before the binary
  // starts and the close is already waiting.
  testing::write_file(root / "control", "close\n");
  return {{"QUELTO_PLATFORM_CONTROL", (root / "control").string()}};
}

TEST_F(AppMainBinaryTest, ADocumentIsHandedToTheRun) {
  // Here --new-window stands behind the file, where it is not taken out as a modifier, and a.md
  // still has to open.
  const BinaryRun opened = run({"--locate", "12", "a.md", "--new-window"}, closed_at_once(root_.path()));
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  // The argument was relative, the printed path is absolute.
  EXPECT_NE(opened.out.find("File: " + (work() / "a.md").string()), std::string::npos) << opened.out;
  // The "# A" that SetUp wrote must arrive as a heading in the file named by MD_HTML_OUTPUT.
  EXPECT_NE(testing::read_file(root_.path() / "out.html").find("<h1"), std::string::npos);
}

TEST_F(AppMainBinaryTest, AStartWithoutADocumentOpensTheWelcomeTabOrWindow) {
  const BinaryRun welcome = run({}, closed_at_once(root_.path()));
  EXPECT_EQ(welcome.exit_code, 0) << welcome.err;
  // The quote at the end of the search text is the one that closes the JSON string, so the address
  // must end with bound=0.
  EXPECT_NE(testing::read_file(journal()).find("/?bound=0\""), std::string::npos);
  // Makes the search below see the second run only.
  std::filesystem::remove(journal());
  testing::write_file(roaming() / "quelto" / "config.json", R"({"ui": {"tabs_enabled": true}})");
  // Taking out --locate 5 leaves no file name, so this counts as a start without a document.
  const BinaryRun tabs = run({"--locate", "5"}, closed_at_once(root_.path()));
  EXPECT_EQ(tabs.exit_code, 0) << tabs.err;
  EXPECT_NE(testing::read_file(journal()).find("?tab=1&welcome=1"), std::string::npos);
}

}  // namespace
}  // namespace quelto
