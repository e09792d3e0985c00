/*
 * Sends extension operations as JSON to /_ext/api on a running test server and checks the answers,
 * the files on disk and the stored extension state. The fixture installs one extension, "t", which
 * may read and write in ~/files; op() fills in its id and passes the request to api(), which sends
 * it and parses the reply. A refusal also arrives with status 200, carrying ok=false and an error
 * text, so the tests compare bodies instead of statuses. Relative paths start at the declared
 * folder and come back in canonical form, which is why the fixture keeps both forms of that
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "extensions/ext_state_file.h"
#include "i18n/i18n.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_file;
using testing::write_file;

constexpr std::size_t kMiB = 1024 * 1024;

class ExtApi : public ::testing::Test {
 protected:
  // The manifest has two kinds of setting: "n" shows its type only through its default, "s" also
  // names it. In these braces, pairs led by a text become an object, while {"~/files"} becomes an
  // array of one.
  ExtApi() {
    set_language(Language::en);
    write_file(plugins_dir() / "t" / "plugin.json", json{
        {"id", "t"},
        {"name", {{"en", "Tester"}}},
        {"version", "1.0.0"},
        {"permissions", {{"fs", {{"dirs", {"~/files"}}, {"mode", "readwrite"}}}, {"open", true}}},
        {"settings", {{"n", {{"default", 10}}}, {"s", {{"type", "string"}, {"default", "x"}}}}},
    }.dump());
  }

  json api(json body) {
    auto request = server.authorised("POST", "/_ext/api");
    request.header("content-type", "application/json").body = body.dump();
    const auto reply = server.send(request);
    // The body is cut to 200 characters in the message because a read can answer with 16 MiB of
    // text.
    EXPECT_EQ(reply.status, 200u) << reply.body.substr(0, 200);
    return json::parse(reply.body, nullptr, false);
  }
  // An operation of the test extension "t".
  json op(const std::string& name, json fields = json::object()) {
    // Assigned last, so op and id replace whatever the caller passed in fields. Requests for
    // another id go through api() directly.
    fields["op"] = name;
    fields["id"] = "t";
    return api(std::move(fields));
  }
  // Tests compare the whole answer with this, so an additional field in a refusal would also fail
  // them.
  static json error(const std::string& text) { return {{"ok", false}, {"error", text}}; }

  testing::TempUserFolders folders;
  testing::TestServer server{1};
  // Created within the initialiser because fs::canonical() on the next member fails for a path
  // that does not exist. The order of folders, files and canonical_files must therefore stay.
  const fs::path files = created(folders.profile() / "files");
  const fs::path canonical_files = fs::canonical(files);

 private:
  static fs::path created(fs::path folder) {
    fs::create_directories(folder);
    return folder;
  }
};

TEST_F(ExtApi, RefusesUnknownOperationsAndIds) {
  EXPECT_EQ(api({{"op", "nope"}}), error("unknown-op: nope"));
  // set_enabled and report_error check only the form of the id, while the operations in the loop
  // look the extension up and give the same answer for a missing id and for one shaped like a
  // path.
  EXPECT_EQ(api({{"op", "set_enabled"}, {"id", "a/b"}}), error("bad-id"));
  EXPECT_EQ(api({{"op", "report_error"}, {"id", ""}}), error("bad-id"));
  for (const char* name : {"setting_get_all", "setting_get", "setting_set", "read", "doc_current", "wiki_snapshot"}) {
    EXPECT_EQ(api({{"op", name}, {"id", "missing"}}), error("no-such-ext")) << name;
    EXPECT_EQ(api({{"op", name}, {"id", "../t"}}), error("no-such-ext")) << name;
  }
  EXPECT_EQ(api({{"op", "install_from_store"}, {"id", "a b"}}), error("bad-id"));
  const json store = api({{"op", "store_list"}});
  EXPECT_EQ(store["ok"], true);
  EXPECT_EQ(store["source"], "offline");
  EXPECT_EQ(store["plugins"], json::array());

  EXPECT_EQ(api({{"op", "set_enabled"}, {"id", "gone"}, {"enabled", false}}), json({{"ok", true}}))
      << "an extension that is not installed may be switched";
  // Read back from the state file: switching an unknown extension creates an entry for it, with an
  // install time.
  const ExtEntry entry = ext_entry_or_default(load_ext_state(), "gone");
  EXPECT_FALSE(entry.enabled);
  EXPECT_GT(entry.installed_at, 0u);
}

TEST_F(ExtApi, ListsInstalledExtensions) {
  // Writes the state directly, giving an installed version that differs from the manifest's 1.0.0;
  // the listing must report both.
  ASSERT_TRUE(update_ext_state([](ExtState& state) {
    ExtEntry& entry = ext_entry_for_change(state, "t");
    entry.installed_version = "0.9.0";
    entry.last_error = "boom";
  }));
  write_file(plugins_dir() / "old" / "plugin.json", R"({"id":"old","minHostVersion":"9.0"})");
  // The folder with the leading dot is skipped, which leaves two entries, "old" before "t".
  write_file(plugins_dir() / ".staging-x" / "plugin.json", R"({"id":"x"})");
  const json list = op("list");
  ASSERT_EQ(list["exts"].size(), 2u);
  EXPECT_EQ(list["exts"][0]["id"], "old");
  EXPECT_EQ(list["exts"][0]["supported"], false);
  EXPECT_EQ(list["exts"][0]["reason"], "host-too-old");
  // The manifest's permissions come back flattened: dirs becomes fs, and the mode readwrite
  // becomes fsWritable. The settings hold their defaults, as nothing has been set yet.
  EXPECT_EQ(list["exts"][1], (json{
      {"id", "t"}, {"name", "Tester"}, {"version", "1.0.0"}, {"dir", (plugins_dir() / "t").string()},
      {"enabled", true}, {"supported", true}, {"reason", ""}, {"settings", {{"n", 10}, {"s", "x"}}},
      {"lastError", "boom"}, {"installedVersion", "0.9.0"}, {"modified", true}, {"revoked", ""},
      {"permissions", {{"fs", {"~/files"}}, {"fsWritable", true}, {"open", true}}}}));
}

TEST_F(ExtApi, SettingsFollowTheSchemaAndTheDefaultsType) {
  // Reading an undeclared setting succeeds with null, but writing one is refused.
  EXPECT_EQ(op("setting_get", {{"key", "undeclared"}}), json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(op("setting_set", {{"key", "undeclared"}, {"value", 1}}), error("no-such-setting"));
  // Storing a text for a number is accepted, yet reading still gives the default 10, because a
  // stored value counts only if its type fits the default's. The number 42 then takes effect.
  EXPECT_EQ(op("setting_set", {{"key", "n"}, {"value", "42"}}), json({{"ok", true}}));
  EXPECT_EQ(op("setting_get", {{"key", "n"}})["value"], 10) << "a text does not replace a number";
  EXPECT_EQ(op("setting_set", {{"key", "n"}, {"value", 42}}), json({{"ok", true}}));
  EXPECT_EQ(op("setting_get_all"), json({{"ok", true}, {"settings", {{"n", 42}, {"s", "x"}}}}));
}

TEST_F(ExtApi, ErrorReportsKeepTheirFirstTwoThousandCharacters) {
  std::string text;
  // Makes 2001 characters in 4002 bytes. The limit counts characters, so 2000 of them, 4000 bytes,
  // remain; a limit of 2000 bytes would keep only half as many.
  for (int i = 0; i < 2001; ++i) text += "\xC3\xA9";  // é, two bytes each
  EXPECT_EQ(op("report_error", {{"text", text}}), json({{"ok", true}}));
  const ExtEntry entry = ext_entry_or_default(load_ext_state(), "t");
  EXPECT_EQ(entry.last_error, text.substr(0, 4000));
  EXPECT_EQ(entry.installed_at, 0u) << "an error report is no install";
}

TEST_F(ExtApi, AFailedStateWriteIsNeverReportedAsDone) {
  // A folder cannot be overwritten as a file, so every attempt to store the state fails.
  fs::create_directories(plugins_state_path());  // a folder in the file's place
  EXPECT_EQ(op("set_enabled", {{"enabled", false}})["ok"], false);
  // rfind() with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(op("set_enabled", {{"enabled", false}})["error"].get<std::string>().rfind("write-failed: ", 0), 0u);
  EXPECT_EQ(op("setting_set", {{"key", "n"}, {"value", 1}})["ok"], false);
}

TEST_F(ExtApi, ReadsUpToSixteenMebibytes) {
  // The two sizes lie on either side of the limit: exactly 16 MiB is read, one byte more is
  // refused.
  write_file(files / "exact.txt", std::string(16 * kMiB, 'a'));
  write_file(files / "over.txt", std::string(16 * kMiB + 1, 'a'));
  write_file(files / "bad.txt", "a\xFF");
  const json exact = op("read", {{"path", "exact.txt"}});
  EXPECT_EQ(exact["ok"], true);
  // get_ref() measures the text in place, without copying 16 MiB.
  EXPECT_EQ(exact["text"].get_ref<const std::string&>().size(), 16 * kMiB);
  EXPECT_EQ(exact["path"], (canonical_files / "exact.txt").string());
  EXPECT_EQ(op("read", {{"path", "over.txt"}}), error("too-large"));
  // The lone byte 0xFF is not valid UTF-8 and could not travel in JSON, so it is replaced by
  // U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(op("read", {{"path", "bad.txt"}})["text"], "a\xEF\xBF\xBD");
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // here. A plain open would hang the test.
  ASSERT_EQ(::mkfifo((files / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(op("read", {{"path", "pipe"}}), error("read-failed: not a regular file")) << "never waits on a pipe";
  EXPECT_EQ(op("read", {{"path", "."}})["error"], "read-failed: Is a directory");
  EXPECT_EQ(op("read", {{"path", "missing.txt"}})["error"], "read-failed: No such file or directory");
}

TEST_F(ExtApi, WritesUpToTwoMebibytes) {
  const std::string exact(2 * kMiB, 'b');
  // The folder "w" does not exist beforehand; the write creates it.
  EXPECT_EQ(op("write", {{"path", "w/x.txt"}, {"text", exact}}),
            json({{"ok", true}, {"bytes", 2 * kMiB}, {"path", (canonical_files / "w" / "x.txt").string()}}));
  EXPECT_EQ(read_file(files / "w" / "x.txt"), exact);
  // The same limit holds for write, ensure and append, here passed by a single byte. The file is
  // read again afterwards to show that a refusal leaves its content whole.
  EXPECT_EQ(op("write", {{"path", "w/x.txt"}, {"text", exact + "b"}}), error("too-large"));
  EXPECT_EQ(op("ensure", {{"path", "w/y.txt"}, {"template", exact + "b"}}), error("too-large"));
  EXPECT_EQ(op("append", {{"path", "w/x.txt"}, {"text", exact + "b"}}), error("too-large"));
  EXPECT_EQ(read_file(files / "w" / "x.txt"), exact);
  // One step up from ~/files is outside the declared folder.
  EXPECT_EQ(op("write", {{"path", "../out.txt"}, {"text", "x"}}), error("permission-denied: 路径不在插件声明的目录内"));
}

TEST_F(ExtApi, AppendStartsOnANewLine) {
  write_file(files / "a.txt", "a");
  write_file(files / "empty.txt", "");
  // bytes is the size of the whole file afterwards: "a", a line feed and "b" make 3. An empty file
  // gets no line feed, so there the result is 1.
  EXPECT_EQ(op("append", {{"path", "a.txt"}, {"text", "b"}})["bytes"], 3);
  EXPECT_EQ(read_file(files / "a.txt"), "a\nb");
  EXPECT_EQ(op("append", {{"path", "empty.txt"}, {"text", "b"}})["bytes"], 1);
  EXPECT_EQ(read_file(files / "empty.txt"), "b");
  EXPECT_EQ(op("append", {{"path", "new/dir/c.txt"}, {"text", "b"}})["bytes"], 1);
  EXPECT_EQ(read_file(files / "new" / "dir" / "c.txt"), "b");
  EXPECT_EQ(op("append", {{"path", "a.txt"}})["bytes"], 4) << "an absent text appends the line feed alone";
}

TEST_F(ExtApi, NeverWritesADocumentThatIsBeingEdited) {
  write_file(files / "doc.md", "doc");
  auto tab = testing::add_tab(server.state(), (files / "doc.md").string());
  EXPECT_EQ(op("write", {{"path", "doc.md"}, {"text", "read only"}})["ok"], true) << "a tab that only reads it";
  tab->editing = true;
  EXPECT_EQ(op("write", {{"path", "doc.md"}, {"text", "x"}}), error("target-editing"));
  EXPECT_EQ(op("append", {{"path", "doc.md"}, {"text", "x"}}), error("target-editing"));
  // The file already exists, so ensure has nothing to write and succeeds even during editing.
  EXPECT_EQ(op("ensure", {{"path", "doc.md"}, {"template", "x"}}),
            json({{"ok", true}, {"created", false}, {"path", (canonical_files / "doc.md").string()}}));
  EXPECT_EQ(read_file(files / "doc.md"), "read only");

  // A tab may be editing a document that is not on disk yet. Here ensure would have to create the
  // file, so it is refused until editing ends.
  auto pending = testing::add_tab(server.state(), (files / "new.md").string());
  pending->editing = true;
  EXPECT_EQ(op("ensure", {{"path", "new.md"}, {"template", "x"}}), error("target-editing"));
  pending->editing = false;
  EXPECT_EQ(op("ensure", {{"path", "new.md"}, {"template", "# t"}})["created"], true);
  EXPECT_EQ(read_file(files / "new.md"), "# t");
}

TEST_F(ExtApi, ListsAFolderOrTheFolderOfAFile) {
  write_file(files / "b.md", "bb");
  fs::create_directory(files / "a");
  fs::create_directory_symlink(files / "a", files / "c");
  // Given a file, the operation lists the folder that contains it. The items come sorted by name:
  // a, b.md, c.
  const json listing = op("list_dir", {{"path", "b.md"}});
  ASSERT_EQ(listing["ok"], true);
  EXPECT_EQ(listing["dir"], canonical_files.string());
  // An ASSERT, because the lines below index into the items.
  ASSERT_EQ(listing["items"].size(), 3u);
  EXPECT_EQ(listing["items"][0]["name"], "a");
  EXPECT_EQ(listing["items"][0]["isDir"], true);
  EXPECT_EQ(listing["items"][1]["name"], "b.md");
  EXPECT_EQ(listing["items"][1]["size"], 2);
  EXPECT_GT(listing["items"][1]["mtime"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(listing["items"][2]["isDir"], false) << "a link is no folder";
  EXPECT_EQ(op("exists", {{"path", "b.md"}}), json({{"ok", true}, {"exists", true}}));
  // A path that does not exist still resolves, joined to the canonical folder, with exists telling
  // the difference.
  EXPECT_EQ(op("resolve", {{"path", "zz.md"}}),
            json({{"ok", true}, {"exists", false}, {"path", (canonical_files / "zz.md").string()}}));
}

TEST_F(ExtApi, CurrentDocumentAndWikiQueries) {
  write_file(files / "a.md", "[[b]]");
  write_file(files / "b.md", "b");
  EXPECT_EQ(op("doc_current"), json({{"ok", true}, {"path", ""}}));
  EXPECT_EQ(op("wiki_snapshot", {{"root", "a.md"}}), error("bad-path: root 不是目录"));
  // A current document outside the root is no error: the snapshot succeeds and flags it. For one
  // inside, the flag is absent, not false.
  const json outside = op("wiki_snapshot", {{"root", "."}, {"path", "/etc/hosts"}});
  EXPECT_EQ(outside["ok"], true);
  EXPECT_EQ(outside["currentOutsideScope"], true);
  const json inside = op("wiki_snapshot", {{"root", "."}, {"path", "a.md"}});
  EXPECT_EQ(inside["ok"], true);
  EXPECT_FALSE(inside.contains("currentOutsideScope"));
  EXPECT_TRUE(inside.contains("outbound")) << inside.dump();
  const json suggestions = op("wiki_suggest", {{"root", "."}, {"prefix", "b"}});
  EXPECT_EQ(suggestions["ok"], true);
  EXPECT_FALSE(suggestions["items"].empty());
}

TEST_F(ExtApi, FolderPickerWithoutAWindowLoopIsCancelled) {
  // The test server runs no window loop, so the picker answers at once as though it had been
  // closed. The second request shows that a null title and a missing id are tolerated.
  EXPECT_EQ(op("pick_dir", {{"title", "Choose"}}), error("cancelled"));
  EXPECT_EQ(api({{"op", "pick_dir"}, {"title", nullptr}}), error("cancelled"));
}

TEST_F(ExtApi, InstallsTheSample) {
  const json first = api({{"op", "install_sample"}});
  EXPECT_EQ(first["ok"], true);
  EXPECT_EQ(first["id"], "diary");
  EXPECT_EQ(first["dir"], (plugins_dir() / "diary").string());
  EXPECT_EQ(first["created"].size(), 5u);
  // A second install finds the sample's five files in place and neither creates nor updates any.
  const json again = api({{"op", "install_sample"}});
  EXPECT_EQ(again["created"], json::array());
  EXPECT_EQ(again["updated"], json::array());
  EXPECT_EQ(api({{"op", "open_dir"}}), json({{"ok", true}, {"path", plugins_dir().string()}}));
}

}  // namespace
}  // namespace quelto
