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

// Tab 1 shows docs/a.md; tab 2 is blank.
class LinkRoutes : public ::testing::Test {
 protected:
  LinkRoutes() {
    write_file(docs() / "a.md", "# a\n");
    write_file(docs() / "other.md", "");
    write_file(docs() / "Upper.MD", "");
    write_file(docs() / "report.pdf", "");
    write_file(root() / "outside.md", "");
    testing::add_tab(server.state(), (docs() / "a.md").string());
    testing::add_tab(server.state());
  }

  fs::path root() const { return dir.path(); }
  fs::path docs() const { return fs::canonical(dir.path()) / "docs"; }

  HttpReply get(const std::string& target, int tab = 1) const {
    auto request = server.authorised("GET", target);
    request.headers.back().second = std::to_string(tab);
    return server.send(request);
  }
  HttpReply post(const std::string& target, const json& body, int tab = 1) const {
    auto request = server.authorised("POST", target);
    request.headers.back().second = std::to_string(tab);
    request.header("content-type", "application/json");
    request.body = body.dump();
    return server.send(request);
  }

  testing::TempDir dir;
  testing::TestServer server{0};
};

void expect_answer(const HttpReply& reply, unsigned status, const json& body, const std::string& what = {}) {
  EXPECT_EQ(reply.status, status) << what;
  EXPECT_EQ(reply.header("content-type"), "application/json") << what;
  EXPECT_EQ(json::parse(reply.body), body) << what;
}

TEST_F(LinkRoutes, MarkdownLinksResolveBesideTheDocument) {
  const std::string other = (docs() / "other.md").string();
  expect_answer(get("/_mdlink?href=other.md%23Intro"), 200, {{"path", other}, {"is_current", false}});
  expect_answer(get("/_mdlink?href=Upper.MD"), 200, {{"path", (docs() / "Upper.MD").string()}, {"is_current", false}});
  expect_answer(get("/_mdlink?href=a.md%23top"), 200, {{"path", (docs() / "a.md").string()}, {"is_current", true}});
  expect_answer(get("/_mdlink?href=..%2Foutside.md"), 200,
                {{"path", (root() / "outside.md").string()}, {"is_current", false}});
  EXPECT_EQ(get("/_mdlink?href=other.md").body, R"({"is_current":false,"path":")" + other + "\"}");
}

TEST_F(LinkRoutes, LinksThatNameNoDocumentAreNotFound) {
  for (const char* href : {"C%3A%5Cx.md", "%5C%5Csrv%5Cx.md", "https%3A%2F%2Fexample.com%2Fx.md", "%2Fx.md",
                           "x.txt", "report.pdf", "%20%20", "missing.md", "a.md%3Fx%3D1", "other.md%00.md",
                           "%23only"}) {
    expect_answer(get(std::string("/_mdlink?href=") + href), 404, {{"error", "not found"}}, href);
  }
  expect_answer(get("/_mdlink"), 404, {{"error", "missing href"}});
  expect_answer(get("/_mdlink?href="), 404, {{"error", "missing href"}});
  expect_answer(get("/_mdlink?href=other.md", 2), 404, {{"error", "not found"}});
}

TEST_F(LinkRoutes, FileLinksResolveAnyFileWithoutItsQuery) {
  expect_answer(get("/_filelink?href=report.pdf%3Fpage%3D2"), 200, {{"path", (docs() / "report.pdf").string()}});
  expect_answer(get("/_filelink?href=other.md"), 200, {{"path", (docs() / "other.md").string()}});
  expect_answer(get("/_filelink?href=nothing.pdf"), 404, {{"error", "not found"}});
  expect_answer(get("/_filelink"), 404, {{"error", "missing href"}});
}

TEST_F(LinkRoutes, CurrentPathAndNavigationState) {
  expect_answer(get("/_mdlink/current"), 200, {{"current_path", (root() / "docs" / "a.md").string()}});
  expect_answer(get("/_mdlink/current", 2), 200, {{"current_path", ""}});
  expect_answer(get("/_nav/state"), 200, {{"back", 0}, {"fwd", 0}});
}

TEST_F(LinkRoutes, NewDocumentsAreCreatedOnceAndNeverTruncated) {
  const std::string notes = (docs() / "notes.md").string();
  expect_answer(post("/_newmd", {{"name", "notes"}}), 200, {{"path", notes}});
  EXPECT_TRUE(fs::is_regular_file(notes));
  expect_answer(post("/_newmd", {{"name", "notes"}}), 409, {{"error", "exists"}, {"path", notes}});
  write_file(docs() / "kept.md", "content");
  expect_answer(post("/_newmd", {{"name", "kept.md"}}), 409, {{"error", "exists"}, {"path", (docs() / "kept.md").string()}});
  EXPECT_EQ(testing::read_file(docs() / "kept.md"), "content");
  expect_answer(post("/_newmd", {{"name", "sub/deeper/notes.md"}}), 200,
                {{"path", (docs() / "sub" / "deeper" / "notes.md").string()}});
  EXPECT_TRUE(fs::is_regular_file(docs() / "sub" / "deeper" / "notes.md"));
  for (const char* name : {"", "   ", "C:\\x.md", "/tmp/x.md", "\\\\srv\\x.md", "http://x/y.md", "a\nb"}) {
    expect_answer(post("/_newmd", {{"name", name}}), 400, {{"error", "invalid name"}}, name);
  }
  expect_answer(post("/_newmd", {{"name", "notes"}}, 2), 400, {{"error", "invalid name"}});
}

TEST_F(LinkRoutes, CreationFailuresCarryTheSystemText) {
  fs::create_directory(docs() / "taken.md");
  const HttpReply folder = post("/_newmd", {{"name", "taken"}});
  EXPECT_EQ(folder.status, 500u);
  EXPECT_EQ(json::parse(folder.body), json({{"error", "File exists"}}));
  // A dangling link is never followed into creating its target.
  fs::create_symlink(root() / "elsewhere.md", docs() / "dangling.md");
  EXPECT_EQ(post("/_wikilink", {{"target", "dangling"}}).status, 500u);
  EXPECT_FALSE(fs::exists(root() / "elsewhere.md"));
}

TEST_F(LinkRoutes, WikiTargetsAreCreatedThenFound) {
  const std::string idea = (docs() / "Idea.md").string();
  expect_answer(post("/_wikilink", {{"target", "Idea"}}), 200, {{"path", idea}, {"created", true}});
  expect_answer(post("/_wikilink", {{"target", "Idea"}}), 200, {{"path", idea}, {"created", false}});
  expect_answer(post("/_wikilink", {{"target", "Idea#Part 2"}}), 200, {{"path", idea}, {"created", false}});
  expect_answer(post("/_wikilink", {{"target", "notes.txt"}}), 200,
                {{"path", (docs() / "notes.txt.md").string()}, {"created", true}});
  expect_answer(post("/_wikilink", {{"target", "#top"}}), 400, {{"error", "invalid target"}});
  expect_answer(post("/_wikilink", {{"target", "Idea"}}, 2), 400, {{"error", "invalid target"}});
}

}  // namespace
}  // namespace quelto
