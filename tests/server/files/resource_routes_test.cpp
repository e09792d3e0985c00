#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::HttpReply;
using testing::write_file;

// A document in root/doc with images beside it, and files outside its folder that must stay out of
// reach of document-relative requests. The root sits one folder down in the test's own folder, so the
// search for bare names, which climbs two folders above the document, stays among the test's files.
class ResourceRoutes : public ::testing::Test {
 protected:
  ResourceRoutes() {
    write_file(root() / "doc" / "a.md", "# a\n");
    write_file(root() / "doc" / "notes" / "pic.PNG", "png-bytes");
    write_file(root() / "doc" / "sub" / "keep.txt", "");
    write_file(root() / "doc" / "photo.avif", "avif-bytes");
    write_file(root() / "doc" / "doc.txt", "text");
    write_file(root() / "doc" / "my pic.png", "spaced");
    write_file(root() / "secret.png", "secret");
    write_file(root() / "secret.txt", "secret");
    write_file(root() / "shared" / "x.png", "shared");
    fs::create_symlink(root() / "secret.png", root() / "doc" / "link.png");
    fs::create_directory_symlink(root(), root() / "doc" / "up");
    tab = testing::add_tab(server.state(), (root() / "doc" / "a.md").string());
    server.state().active_index = 0;
    testing::add_tab(server.state());
  }

  fs::path root() const { return dir.path() / "root"; }

  HttpReply get(const std::string& target, const std::string& referer) const {
    auto request = server.authorised("GET", target);
    if (!referer.empty()) request.header("Referer", referer);
    return server.send(request);
  }
  HttpReply from_tab(const std::string& target) const {
    return get(target, "http://127.0.0.1:" + std::to_string(server.port()) + "/?tab=" + std::to_string(tab->id));
  }

  testing::TempDir dir;
  testing::TestServer server{0};
  std::shared_ptr<TabState> tab;
};

void expect_image(const HttpReply& reply, std::string_view type, std::string_view body) {
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), type);
  EXPECT_EQ(reply.header("content-security-policy"), "sandbox");
  EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(reply.body, body);
}

TEST_F(ResourceRoutes, RelativeImagesAreServedByTheRequestedExtension) {
  expect_image(from_tab("/notes/pic.PNG"), "image/png", "png-bytes");
  expect_image(from_tab("/my%20pic.png"), "image/png", "spaced");
  // Folders a page's policy trusts for scripts are never served from the document's folder.
  write_file(root() / "doc" / "_static" / "markmap" / "x" / "y.png", "png");
  write_file(root() / "doc" / "_static" / "visimer" / "x" / "y.png", "png");
  for (const char* target : {"/doc.txt", "/photo.avif", "/missing.png", "/a.md", "/_static/markmap/x/y.png",
                             "/%5Fstatic/visimer/x/y.png", "/_static/visimer/x/y.png"}) {
    HttpReply reply = from_tab(target);
    EXPECT_EQ(reply.status, 404u) << target;
    EXPECT_EQ(reply.body, "") << target;
  }
}

TEST_F(ResourceRoutes, EveryWayOutOfTheDocumentFolderIsRefused) {
  const std::string outside = (root() / "secret.png").string();
  const std::string forms[] = {
      "/../secret.png",
      "/%2e%2e/secret.png",
      "/%2E%2E%2Fsecret.png",
      "/..%2fsecret.png",
      "/.%2e/secret.png",
      "/%2e./secret.png",
      "/sub/../../secret.png",
      "/sub/%2e%2e/%2e%2e/secret.png",
      "/sub/..%2f..%2fsecret.png",
      "/..%5csecret.png",
      "/%252e%252e%252fsecret.png",
      "/%c0%ae%c0%ae/secret.png",
      "/" + outside,
      "/%2F" + outside.substr(1),
      "/link.png",
      "/up/secret.png",
      "/up/shared/x.png",
      "/..%00/secret.png",
      "/notes/pic.PNG%00/../../../secret.png",
      "/./../secret.png",
  };
  for (const std::string& target : forms) {
    HttpReply reply = from_tab(target);
    EXPECT_NE(reply.status, 200u) << target;
    EXPECT_NE(reply.body, "secret") << target;
    EXPECT_NE(reply.body, "shared") << target;
  }
}

TEST_F(ResourceRoutes, ImageReferencesAreResolvedDecodedAndCut) {
  expect_image(from_tab("/_img?src=..%2Fshared%2Fx.png"), "image/png", "shared");
  expect_image(from_tab("/_img?src=" + (root() / "shared" / "x.png").string()), "image/png", "shared");
  expect_image(from_tab("/_img?src=file%3A%2F%2F" + (root() / "shared" / "x.png").string()), "image/png", "shared");
  expect_image(from_tab("/_img?src=file%3A%2F%2Flocalhost" + (root() / "shared" / "x.png").string()), "image/png",
               "shared");
  expect_image(from_tab("/_img?src=notes%2Fpic.PNG%3Fv%3D2"), "image/png", "png-bytes");
  expect_image(from_tab("/_img?src=notes%2Fpic.PNG%23top"), "image/png", "png-bytes");
  expect_image(from_tab("/_img?src=my%2520pic.png"), "image/png", "spaced");
  expect_image(from_tab("/_img?src=photo.avif"), "image/avif", "avif-bytes");
  for (const char* target : {"/_img", "/_img?src=", "/_img?src=%3Fv%3D1", "/_img?src=file%3A%2F%2Fserver%2Fshare%2Fa.png",
                             "/_img?src=img%2Fpic.png"}) {
    HttpReply reply = from_tab(target);
    EXPECT_EQ(reply.status, 404u) << target;
    EXPECT_EQ(reply.body, "") << target;
  }
}

TEST_F(ResourceRoutes, ImageReferencesServeNothingButImages) {
  const std::string outside = (root() / "secret.txt").string();
  // Named like an image, but what is served is the link's target.
  fs::create_symlink(root() / "secret.txt", root() / "doc" / "x.png");
  const std::string forms[] = {
      "..%2Fsecret.txt",         "..%252Fsecret.txt",       outside,
      "file%3A%2F%2F" + outside, outside + "%3F.png",       outside + "%23.png",
      outside + "%2500.png",     "..%2F..%2F..%2Fetc%2Fpasswd", "secret.txt",
      "doc.txt",                 "x.png",
  };
  for (const std::string& src : forms) {
    HttpReply reply = from_tab("/_img?src=" + src);
    EXPECT_EQ(reply.status, 404u) << src;
    EXPECT_NE(reply.body, "secret") << src;
  }
}

TEST_F(ResourceRoutes, BareNamesAreSearchedNearTheDocumentButNotInHiddenFoldersOrLinks) {
  write_file(root() / "sibling" / "deep" / "Found.PNG", "found");
  write_file(root() / "doc" / ".git" / "hidden.png", "hidden");
  // Reachable only through the link: the search never enters folders whose name starts with '.'.
  write_file(root() / ".elsewhere" / "linked.png", "linked");
  fs::create_directory_symlink(root() / ".elsewhere", root() / "doc" / "junction");
  expect_image(from_tab("/_img?src=found.png"), "image/png", "found");
  EXPECT_EQ(from_tab("/_img?src=hidden.png").status, 404u);
  EXPECT_EQ(from_tab("/_img?src=linked.png").status, 404u);
}

TEST_F(ResourceRoutes, WithoutAUsableRefererTheActiveTabAnswers) {
  const std::string page = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  for (const std::string& referer : {std::string(), page, page + "?tab=abc", page + "?tab=99"}) {
    ::testing::internal::CaptureStderr();
    expect_image(get("/notes/pic.PNG", referer), "image/png", "png-bytes");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tab] /*path 子资源无 ?tab= Referer（notes/pic.PNG）"),
              std::string::npos);
  }
  // A blank tab has no folder.
  const std::string blank = page + "?tab=" + std::to_string(tab->id + 1);
  EXPECT_EQ(get("/notes/pic.PNG", blank).status, 404u);
  EXPECT_EQ(get("/_img?src=notes%2Fpic.PNG", blank).status, 404u);
}

}  // namespace
}  // namespace quelto
