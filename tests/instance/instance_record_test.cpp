/*
 * Tests the JSON files that describe running instances: creating a record, rewriting it, listing
 * those of other processes and removing one's own. A record is named after its server port and
 * lies in a folder that the tests replace with a temporary one. Creation has to come first, as a
 * rewrite leaves an absent file absent. The pid inside decides who owns a record and whether it is
 * stale, so the tests use the pids of this process, its parent and an ended child.
 */
#include "instance/instance_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/scoped_env.h"
#include "support/test_server.h"
#include "util/file_read.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Gives the permission bits alone, or 0 when stat fails, so a missing file can't pass a comparison
// with 0600.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // anything reads it.
  std::ofstream(path) << text;
}

nlohmann::json read_json(const fs::path& path) { return nlohmann::json::parse(*read_whole_file(path)); }

// The id of a process that has ended.
pid_t ended_pid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream flushing that the child inherited from the test
  // process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // By now the child has been reaped; before waitpid it would linger as a zombie whose pid still
  // counts as existing.
  return child;
}

struct RecordedState {
  TempDir documents;
  AppState state{std::string(64, 'a'), WindowFlags{.tabs_enabled = true}};

  fs::path document(const std::string& name) {
    const fs::path path = documents.path() / name;
    write_text(path, "# x\n");
    return path;
  }
};

TEST(InstanceRecord, IsCreatedPrivateOnlyForADocumentAndAServerPort) {
  RecordedState run;
  TempDir live;
  const fs::path folder = live.path() / "live";
  // The two refusals are tried one at a time: a port without a document, then a document with port
  // 0. Neither may create even the folder.
  testing::add_tab(run.state);
  run.state.server_port = 9001;
  create_instance_record(run.state, folder);
  EXPECT_FALSE(fs::exists(folder)) << "a blank tab gets no record";

  testing::add_tab(run.state, run.document("A.md").string());
  run.state.active_index = 1;
  run.state.server_port = 0;
  create_instance_record(run.state, folder);
  EXPECT_FALSE(fs::exists(folder)) << "no port, no record";

  run.state.server_port = 9001;
  create_instance_record(run.state, folder);
  const fs::path record = instance_record_path(folder, 9001);
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(record), 0600u);
  const auto json = read_json(record);
  EXPECT_EQ(json["pid"], ::getpid());
  EXPECT_EQ(json["port"], 9001);
  EXPECT_EQ(json["token"], run.state.token);
  EXPECT_EQ(json["md_file"], (run.documents.path() / "A.md").string());
  EXPECT_EQ(json["version"], "0.0.0");
  EXPECT_FALSE(json.contains("files"));
}

TEST(InstanceRecord, RewriteListsTheFilesKeepsOtherKeysAndNeverCreates) {
  RecordedState run;
  TempDir live;
  run.state.server_port = 9002;
  testing::add_tab(run.state);  // blank and active: the first document stands in
  testing::add_tab(run.state, run.document("one.md").string());
  testing::add_tab(run.state, run.documents.path().string());  // a folder is no file
  testing::add_tab(run.state, run.document("two.md").string());

  write_instance_record(run.state, 77, live.path());
  EXPECT_FALSE(fs::exists(instance_record_path(live.path(), 9002)));

  // A record written by hand with an additional key, extra, that has to survive the rewrite.
  // write_text asks for no particular mode, so under a usual umask the 0600 checked at the end is
  // the rewrite's doing.
  write_text(instance_record_path(live.path(), 9002), R"({"pid":1,"port":9002,"token":"t","extra":[1]})");
  write_instance_record(run.state, 77, live.path());
  const auto json = read_json(instance_record_path(live.path(), 9002));
  EXPECT_EQ(json["md_file"], (run.documents.path() / "one.md").string());
  EXPECT_EQ(json["files"], nlohmann::json::array({(run.documents.path() / "one.md").string(),
                                                   (run.documents.path() / "two.md").string()}));
  EXPECT_EQ(json["hwnd"], 77);
  EXPECT_EQ(json["tabs"], true);
  EXPECT_GT(json["last_active"].get<std::uint64_t>(), 1'600'000'000u);
  EXPECT_EQ(json["extra"], nlohmann::json::array({1}));
  EXPECT_EQ(mode_of(instance_record_path(live.path(), 9002)), 0600u);
}

TEST(InstanceRecord, MembersFollowTheDeclaredOrderThroughCreationAndRewrite) {
  RecordedState run;
  TempDir live;
  testing::add_tab(run.state, run.document("A.md").string());
  run.state.server_port = 9003;
  const fs::path record = instance_record_path(live.path(), 9003);
  const auto keys = [&] {
    // ordered_json keeps members as they stand in the file; the plain json type sorts them by name
    // and would hide their order.
    const auto json = nlohmann::ordered_json::parse(*read_whole_file(record));
    std::vector<std::string> names;
    for (const auto& member : json.items()) names.push_back(member.key());
    return names;
  };
  create_instance_record(run.state, live.path());
  EXPECT_EQ(keys(), (std::vector<std::string>{"pid", "port", "token", "md_file", "version"}));
  write_instance_record(run.state, 5, live.path());
  // The second rewrite finds files, hwnd, tabs and last_active already there and must neither
  // repeat nor move them.
  write_instance_record(run.state, 6, live.path());
  EXPECT_EQ(keys(), (std::vector<std::string>{"pid", "port", "token", "md_file", "version", "files", "hwnd", "tabs",
                                              "last_active"}));
}

TEST(InstanceRecord, ListingTrustsOnlyRecordsOfLiveOtherProcesses) {
  TempDir live;
  const pid_t other = ::getppid();
  const pid_t dead = ended_pid();
  struct Case {
    std::string file;
    std::string text;
    bool listed;
    bool kept;
  };
  // Doubled braces are fmt's escape for single ones. Just the record of the dead process is
  // deleted; the others that are passed over stay on disk: this process's own, one without a pid,
  // port 70000 (above 65535), a numeric token, cut-off JSON and a file not named .json.
  const std::vector<Case> cases = {
      {"1.json", fmt::format(R"({{"pid":{},"port":1,"token":"a","md_file":"/Docs/A.md","files":["/X.md",3],"hwnd":5,"last_active":9}})", other), true, true},
      {"2.json", fmt::format(R"({{"pid":{},"port":2,"token":"b"}})", ::getpid()), false, true},
      {"3.json", fmt::format(R"({{"pid":{},"port":3,"token":"c"}})", dead), false, false},
      {"4.json", R"({"port":4,"token":"d"})", false, true},
      {"5.json", fmt::format(R"({{"pid":{},"port":70000,"token":"e"}})", other), false, true},
      {"6.json", fmt::format(R"({{"pid":{},"port":6,"token":7}})", other), false, true},
      {"7.json", R"({"pid":)", false, true},
      {"8.txt", fmt::format(R"({{"pid":{},"port":8,"token":"h"}})", other), false, true},
  };
  for (const Case& c : cases) write_text(live.path() / c.file, c.text);

  const auto entries = list_instances(live.path(), ::getpid());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].port, 1);
  EXPECT_EQ(entries[0].token, "a");
  // Paths come back in lower case, and the 3 in files is dropped for not being a string.
  EXPECT_EQ(entries[0].md_file, "/docs/a.md");
  EXPECT_EQ(entries[0].files, std::vector<std::string>{"/x.md"});
  EXPECT_EQ(entries[0].hwnd, 5u);
  EXPECT_EQ(entries[0].last_active, 9u);
  EXPECT_FALSE(entries[0].probed_files);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(live.path() / c.file), c.kept) << c.file;
}

TEST(InstanceRecord, CleanupRemovesOnlyThisProcessesRecords) {
  TempDir live;
  // Ownership goes by the pid inside, so both records of this process are removed although their
  // ports differ, and the parent's stays.
  write_text(live.path() / "1.json", fmt::format(R"({{"pid":{},"port":1,"token":"a"}})", ::getpid()));
  write_text(live.path() / "2.json", fmt::format(R"({{"pid":{},"port":2,"token":"b"}})", ::getpid()));
  write_text(live.path() / "3.json", fmt::format(R"({{"pid":{},"port":3,"token":"c"}})", ::getppid()));
  cleanup_live_sessions(live.path(), ::getpid());
  EXPECT_FALSE(fs::exists(live.path() / "1.json"));
  EXPECT_FALSE(fs::exists(live.path() / "2.json"));
  EXPECT_TRUE(fs::exists(live.path() / "3.json"));
}

}  // namespace
}  // namespace quelto
