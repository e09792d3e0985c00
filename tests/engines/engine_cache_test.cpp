/*
 * Checks when each engine counts as cached, starting from empty user folders and adding files step
 * by step. The steps build on each other: KaTeX is first stored intact and then damaged in one
 * font, so that font alone explains each refusal.
 */
#include "engines/engine_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/paths.h"
#include "engines/engine_catalogue.h"
#include "engines/engine_rewrites.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::write_file;

TEST(EngineCache, SingleFileEnginesCountAnyEntryKatexOnlyItsIntactFiles) {
  testing::TempUserFolders folders;
  for (std::string_view id : kEngineIds) EXPECT_FALSE(engine_is_cached(id)) << id;
  write_file(pele_path(), "");
  std::filesystem::create_directories(mermaid_path());
  EXPECT_TRUE(pele_is_cached());     // zero length still counts
  EXPECT_TRUE(mermaid_is_cached());  // so does a folder of that name

  // KaTeX counts only its files as the download stores them: each damage makes it not cached.
  const std::string katex = QUELTO_FIXTURES_DIR "/../../ui/node_modules/katex/dist/";
  write_file(katex_dir() / "katex.min.js", testing::read_file(katex + "katex.min.js"));
  // The cache holds the rewritten style sheet, so storing the published one would already fail the
  // check.
  write_file(katex_dir() / "katex.min.css", rewrite_katex_css(testing::read_file(katex + "katex.min.css")));
  for (std::string_view font : kKatexFonts)
    write_file(katex_fonts_dir() / font, testing::read_file(katex + "fonts/" + std::string(font)));
  EXPECT_TRUE(katex_is_cached());
  const std::string font = testing::read_file(katex_fonts_dir() / "KaTeX_Main-Regular.woff2");
  // The font is replaced by a short text, by its first half and by nothing; each write overwrites
  // the one before.
  for (const std::string& damaged : {std::string("font"), font.substr(0, font.size() / 2), std::string()}) {
    write_file(katex_fonts_dir() / "KaTeX_Main-Regular.woff2", damaged);
    EXPECT_FALSE(katex_is_cached()) << damaged.size() << " bytes";
  }
  // The file has to go before a folder can take its name.
  std::filesystem::remove(katex_fonts_dir() / "KaTeX_Main-Regular.woff2");
  std::filesystem::create_directories(katex_fonts_dir() / "KaTeX_Main-Regular.woff2");
  EXPECT_FALSE(katex_is_cached());

  // Empty files are enough here, unlike for KaTeX.
  for (std::string_view name : kMarkmapFiles) write_file(markmap_dir() / name, "");
  EXPECT_TRUE(markmap_is_cached());
  // One engine file alone does not make the set complete.
  write_file(visimer_engines_dir() / "core.js", "x");
  EXPECT_FALSE(visimer_is_cached());
}

}  // namespace
}  // namespace quelto
