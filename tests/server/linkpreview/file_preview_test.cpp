#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "server/linkpreview/file_excerpt.h"
#include "server/linkpreview/preview_text.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::write_file;

TEST(PreviewText, EntitiesWhiteSpaceAndLength) {
  EXPECT_EQ(decode_html_entities("&amp;lt; &#x41;&#66; &#xD800; &copy; &lsquo;x&rsquo; &nbsp;&"),
            "&lt; AB &#xD800; &copy; 'x' \u00A0&");
  EXPECT_EQ(collapse_whitespace("  A\u3000\u3000b \n"), "A b");
  EXPECT_EQ(collapse_whitespace(" \t "), "");
  EXPECT_EQ(truncate_chars("héllo", 5), "héllo");
  EXPECT_EQ(truncate_chars("héllo", 2), "hé\u2026");
}

TEST(MarkdownExcerpt, MarksFrontMatterAndCodeAreLeftOut) {
  struct Case {
    std::string_view text;
    std::string_view excerpt;
  } cases[] = {
      {"---\ntitle: x\n---\n## Title\nBody", "Title Body"},
      {"---\nno end\n", "--- no end"},
      {"[a](x) and [b](y)", "a and [b](y)"},
      {"> - item", "item"},
      {"- > note", "> note"},
      {"```\nhidden\n```\nshown", "shown"},
      {"- [ ] todo **bold** `code` [[Page|alias]] ![alt](p.png)", "todo bold code alias alt"},
      {"\n\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(markdown_excerpt(c.text), c.excerpt) << c.text;
  EXPECT_EQ(markdown_excerpt(std::string(400, 'w')), std::string(320, 'w') + "\u2026");
}

class FilePreview : public ::testing::Test {
 protected:
  FilePreview() {
    write_file(docs() / "a.md", "");
    write_file(docs() / "note.md", "# Note\nFirst line");
    write_file(docs() / "pic.png", "png");
    write_file(docs() / "data.csv", "a,b\n1,2\n");
    write_file(docs() / "gb.txt", "\xC4\xE3\xBA\xC3");  // 你好 in GB18030
    write_file(docs() / "LICENSE", "MIT");
    // A character cut by the 64 KiB read is dropped; the rest is still UTF-8.
    write_file(docs() / "cut.txt", std::string(65535, 'a') + "\xE4\xBD\xA0" + std::string(5000, 'b'));
    testing::add_tab(server.state(), (docs() / "a.md").string());
  }

  fs::path docs() const { return fs::canonical(dir.path()) / "docs"; }
  json preview(const std::string& href, unsigned status = 200) const {
    auto reply = server.send(server.authorised("GET", "/_linkpreview/file?href=" + href));
    EXPECT_EQ(reply.status, status) << href;
    return json::parse(reply.body);
  }

  testing::TempDir dir;
  testing::TestServer server{0};
};

TEST_F(FilePreview, KindsAndExcerpts) {
  EXPECT_EQ(preview("note.md"), json({{"kind", "md"},
                                      {"path", (docs() / "note.md").string()},
                                      {"name", "note.md"},
                                      {"dir", docs().string()},
                                      {"size", 17},
                                      {"excerpt", "Note First line"}}));
  EXPECT_EQ(preview("pic.png")["kind"], "image");
  EXPECT_EQ(preview("pic.png")["excerpt"], nullptr);
  EXPECT_EQ(preview("data.csv%3Fx")["excerpt"], "a,b 1,2");
  EXPECT_EQ(preview("gb.txt")["excerpt"], "你好");
  EXPECT_EQ(preview("LICENSE")["kind"], "file");
  EXPECT_EQ(read_text_head(docs() / "cut.txt"), std::string(65535, 'a'));
  EXPECT_EQ(preview("gone.md", 404), json({{"kind", "missing"}}));
  EXPECT_EQ(preview("", 400), json({{"error", "missing href"}}));
}

}  // namespace
}  // namespace quelto
