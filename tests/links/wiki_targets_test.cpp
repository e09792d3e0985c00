/*
 * Checks how a link's target becomes the path of a Markdown file: spaces around it and everything
 * from the first "#" go, ".md" is added unless a Markdown extension is there, and the rest is
 * joined to the document's canonical folder.
 */
#include "links/wiki_targets.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace quelto {
namespace {

TEST(ResolveNewMdPath, JoinsRelativeTargetsToTheCanonicalFolder) {
  const testing::TempDir dir;
  const auto document = dir.path() / "note.md";
  const auto folder = std::filesystem::canonical(dir.path());
  EXPECT_EQ(resolve_new_md_path(document, " Plan "), folder / "Plan.md");
  EXPECT_EQ(resolve_new_md_path(document, "sub/Plan#Heading"), folder / "sub/Plan.md");
  EXPECT_EQ(resolve_new_md_path(document, "a.MARKDOWN"), folder / "a.MARKDOWN");
  // ".2" is no Markdown extension, so ".md" is added after it and does not replace it.
  EXPECT_EQ(resolve_new_md_path(document, "v1.2"), folder / "v1.2.md");
  EXPECT_EQ(resolve_new_md_path(document, "../Daily/2024"), folder / "../Daily/2024.md");
  // The explicit length 3 keeps the null character inside the last string.
  const std::string refused_targets[] = {"", "#only", "C:/x", "\\\\server\\x", "/etc/x", "http://x", "a\nb",
                                        std::string("a\0b", 3)};
  for (const std::string& refused : refused_targets) {
    EXPECT_EQ(resolve_new_md_path(document, refused), std::nullopt) << refused;
  }
  EXPECT_EQ(resolve_new_md_path(dir.path() / "missing-folder" / "n.md", "x"), std::nullopt);
  EXPECT_EQ(resolve_new_md_path("n.md", "x"), std::nullopt);
}

TEST(StripLinkFragment, CutsAtFirstHash) {
  EXPECT_EQ(strip_link_fragment("a#b#c"), "a");
  EXPECT_EQ(strip_link_fragment("abc"), "abc");
}

}  // namespace
}  // namespace quelto
