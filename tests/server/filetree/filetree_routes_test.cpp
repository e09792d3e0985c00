#include "server/filetree/filetree_routes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HttpReply;
using testing::write_file;

// Tab 1 shows folder/doc.md; tab 2 is blank.
class FiletreeRoutes : public ::testing::Test {
 protected:
  FiletreeRoutes() {
    for (const char* name : {"b.md", "A.md", "x.txt", "README.MARKDOWN", "doc.md"}) write_file(folder() / name, "");
    for (const char* name : {"sub", ".git", "node_modules", "Target", "__pycache__"}) {
      fs::create_directories(folder() / name);
    }
    write_file(dir.path() / "elsewhere" / "real.md", "");
    fs::create_directory_symlink(dir.path() / "elsewhere", folder() / "linked");
    fs::create_symlink(dir.path() / "elsewhere" / "real.md", folder() / "notes.md");
    fs::create_symlink(dir.path() / "gone", folder() / "broken");
    testing::add_tab(server.state(), (folder() / "doc.md").string());
    testing::add_tab(server.state());
  }

  fs::path folder() const { return fs::canonical(dir.path()) / "folder"; }

  HttpReply get(const std::string& target, int tab = 1, const std::string& known_tag = "") const {
    auto request = server.authorised("GET", target);
    request.headers.back().second = std::to_string(tab);
    if (!known_tag.empty()) request.header("if-none-match", known_tag);
    return server.send(request);
  }
  HttpReply create(const json& body) const {
    auto request = server.authorised("POST", "/_fscreate");
    request.header("content-type", "application/json");
    request.body = body.dump();
    return server.send(request);
  }

  testing::TempDir dir;
  testing::TestServer server{0};
};

std::vector<std::string> names(const json& listing) {
  std::vector<std::string> out;
  for (const json& entry : listing["entries"]) out.push_back(entry["name"]);
  return out;
}

TEST_F(FiletreeRoutes, FoldersFirstThenMarkdownByLowerCaseName) {
  const HttpReply reply = get("/_files");
  ASSERT_EQ(reply.status, 200u);
  const json listing = json::parse(reply.body);
  EXPECT_EQ(names(listing), (std::vector<std::string>{"linked", "sub", "A.md", "b.md", "doc.md", "notes.md",
                                                      "README.MARKDOWN"}));
  EXPECT_EQ(listing["dir"], folder().string());
  EXPECT_EQ(listing["parent"], folder().parent_path().string());
  EXPECT_EQ(listing["current_path"], (folder() / "doc.md").string());
  const json& first = listing["entries"][0];
  EXPECT_EQ(first["path"], (folder() / "linked").string());
  EXPECT_EQ(first["is_dir"], true);
  EXPECT_GT(first["mtime"].get<std::uint64_t>(), 1'600'000'000'000u);
  EXPECT_EQ(listing["entries"][6]["is_dir"], false);
}

TEST_F(FiletreeRoutes, TheFolderComesFromTheQueryTheTabOrTheLastDocument) {
  EXPECT_EQ(json::parse(get("/_files?dir=" + folder().string() + "%2Fsub").body)["dir"], (folder() / "sub").string());
  // A blank tab lists the folder of the most recent document tab.
  EXPECT_EQ(json::parse(get("/_files", 2).body)["dir"], folder().string());
  EXPECT_EQ(json::parse(get("/_files?dir=%2F").body)["parent"], nullptr);
  for (const std::string& target :
       std::vector<std::string>{"/_files?dir=" + folder().string() + "%2Fdoc.md", "/_files?dir=%2Fno%2Fsuch%2Fplace"}) {
    const HttpReply reply = get(target);
    EXPECT_EQ(reply.status, 404u) << target;
    EXPECT_EQ(json::parse(reply.body), json({{"error", "not a directory"}})) << target;
  }
}

TEST_F(FiletreeRoutes, ATabOpenedOnAFolderListsIt) {
  auto tab = testing::add_tab(server.state(), (folder() / "sub").string());
  EXPECT_EQ(json::parse(get("/_files", static_cast<int>(tab->id)).body)["dir"], (folder() / "sub").string());
}

// A poll of an unchanged listing is answered 304 without it; any change to what the listing holds
// (an entry, a time, the folder, the tab's document) gives it whole with a new tag.
TEST_F(FiletreeRoutes, APollSendsTheListingOnlyWhenItChanged) {
  const HttpReply first = get("/_files");
  const std::string tag = first.header("etag").value_or("");
  ASSERT_EQ(first.status, 200u);
  ASSERT_TRUE(tag.size() > 2 && tag.front() == '"' && tag.back() == '"') << tag;
  for (const std::string& known : {tag, "W/" + tag, "\"other\", " + tag, std::string("*")}) {
    const HttpReply unchanged = get("/_files", 1, known);
    EXPECT_EQ(unchanged.status, 304u) << known;
    EXPECT_EQ(unchanged.body, "") << known;
    EXPECT_EQ(unchanged.header("etag"), tag) << known;
  }
  EXPECT_EQ(get("/_files", 1, "\"other\"").status, 200u);
  EXPECT_EQ(get("/_files?dir=" + folder().string() + "%2Fsub", 1, tag).status, 200u);
  EXPECT_EQ(get("/_files?dir=" + folder().string(), 2, tag).status, 200u) << "another document";

  const auto changed = [&](const char* what) {
    const HttpReply reply = get("/_files", 1, tag);
    EXPECT_EQ(reply.status, 200u) << what;
    EXPECT_NE(reply.header("etag"), tag) << what;
    EXPECT_EQ(reply.header("etag"), get("/_files").header("etag")) << what;
  };
  const auto stamp = fs::last_write_time(folder() / "b.md");
  fs::last_write_time(folder() / "b.md", stamp + std::chrono::seconds(5));
  changed("a document's time");
  fs::last_write_time(folder() / "b.md", stamp);
  EXPECT_EQ(get("/_files", 1, tag).status, 304u) << "the time back";
  write_file(folder() / "c.md", "");
  changed("a new document");
  fs::remove(folder() / "c.md");
  fs::rename(folder() / "sub", folder() / "sub2");
  changed("a renamed folder");
}

TEST_F(FiletreeRoutes, DrivesComeFromTheMaskAndLinuxHasNone) {
  EXPECT_EQ(drive_list(0b1100), json::parse(R"({"entries":[{"name":"C:","path":"C:\\","is_dir":true},)"
                                            R"({"name":"D:","path":"D:\\","is_dir":true}]})"));
  EXPECT_EQ(get("/_drives").body, R"({"entries":[]})");
}

TEST_F(FiletreeRoutes, CreatesDocumentsAndFoldersOnce) {
  const std::string report = (folder() / "report.md").string();
  EXPECT_EQ(create({{"dir", folder().string()}, {"name", "  report "}, {"kind", "file"}}).body,
            json({{"path", report}}).dump());
  const HttpReply again = create({{"dir", folder().string()}, {"name", "report"}, {"kind", "file"}});
  EXPECT_EQ(again.status, 409u);
  EXPECT_EQ(json::parse(again.body), json({{"error", "exists"}, {"path", report}}));
  EXPECT_EQ(create({{"dir", folder().string()}, {"name", "COM0"}, {"kind", "file"}}).status, 200u);
  EXPECT_TRUE(fs::is_regular_file(folder() / "COM0.md"));
  EXPECT_EQ(create({{"dir", folder().string()}, {"name", "notes.txt"}, {"kind", "file"}}).status, 200u);
  EXPECT_TRUE(fs::is_regular_file(folder() / "notes.txt.md"));
  EXPECT_EQ(create({{"dir", folder().string()}, {"name", "new folder"}, {"kind", "dir"}}).status, 200u);
  EXPECT_TRUE(fs::is_directory(folder() / "new folder"));
  // An existing entry of any kind, a broken link too, is never replaced.
  for (const char* name : {"new folder", "sub", "broken"}) {
    EXPECT_EQ(create({{"dir", folder().string()}, {"name", name}, {"kind", "dir"}}).status, 409u) << name;
  }
  EXPECT_EQ(create({{"dir", folder().string()}, {"name", "b.md"}, {"kind", "file"}}).status, 409u);
  EXPECT_FALSE(fs::exists(dir.path() / "gone"));
}

TEST_F(FiletreeRoutes, RefusesReservedAndInvalidNames) {
  const std::string long_name(201, 'n');
  for (const std::string& name :
       std::vector<std::string>{"CON.txt", "com1", "LPT9.md", "nul", "a:b", "name.", ".hidden", "", "   ", "a/b", "..",
                                "a\\b", "a<b", "a|b", "a?b", "a*b", "a\"b", "tab\there", long_name}) {
    const HttpReply reply = create({{"dir", folder().string()}, {"name", name}, {"kind", "file"}});
    EXPECT_EQ(reply.status, 400u) << name;
    EXPECT_EQ(json::parse(reply.body), json({{"error", "invalid name"}})) << name;
  }
  EXPECT_EQ(create({{"dir", folder().string()}, {"name", "ok"}, {"kind", "folder"}}).status, 400u);
  EXPECT_EQ(create({{"dir", (folder() / "b.md").string()}, {"name", "ok"}, {"kind", "file"}}).body,
            R"({"error":"not a directory"})");
  EXPECT_FALSE(fs::exists(folder() / "ok.md"));
}

}  // namespace
}  // namespace quelto
