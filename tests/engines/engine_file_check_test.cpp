/*
 * Checks which engine files are accepted, both as downloaded and as stored in the cache. Files
 * with a pinned copy are compared using the real packages, and altered or swapped contents must
 * fail. Scripts without one are judged by their form when downloaded, but are never accepted from
 * the cache. The cache test also covers the KaTeX style sheet, which is stored in a rewritten
 * form.
 */
#include "engines/engine_file_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/engine_catalogue.h"
#include "engines/engine_rewrites.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

// What a mirror answered with status 200 in place of every highlight file.
const std::string kTextError = "Service temporarily unavailable, try again later.\n";
const std::string kErrorPage =
    "<!DOCTYPE html><html><head><title>Error</title></head><body>Rate limited</body></html>\n";

// Reads from the installed node packages, so these must be present for the tests to pass.
std::string package_file(const std::string& path) {
  return testing::read_file(QUELTO_FIXTURES_DIR "/../../ui/node_modules/" + path);
}

// Every file of the catalogue that has a published pinned copy, and where its package keeps it.
std::vector<std::pair<std::string, std::string>> published_files() {
  // The left name is the one the check is asked about and the right one is where the package keeps
  // the file. They can differ: markmap-view.min.js is published as index.js.
  std::vector<std::pair<std::string, std::string>> files = {
      {"highlight.min.js", "@highlightjs/cdn-assets/highlight.min.js"},
      {"github.min.css", "@highlightjs/cdn-assets/styles/github.min.css"},
      {"github-dark.min.css", "@highlightjs/cdn-assets/styles/github-dark.min.css"},
      {"mermaid.min.js", "mermaid/dist/mermaid.min.js"},
      {"katex.min.js", "katex/dist/katex.min.js"},
      {"katex.min.css", "katex/dist/katex.min.css"},
      {"d3.min.js", "d3/dist/d3.min.js"},
      {"markmap-view.min.js", "markmap-view/dist/browser/index.js"},
      {"markmap-lib.min.js", "markmap-lib/dist/browser/index.iife.js"},
  };
  for (std::string_view font : kKatexFonts) files.emplace_back(font, "katex/dist/fonts/" + std::string(font));
  return files;
}

TEST(EngineFileCheck, OnlyThePinnedFileItselfPassesForEachNameOfTheCatalogue) {
  const auto files = published_files();
  // Nine files are listed by name and the fonts bring the rest, so a font added to or dropped from
  // the catalogue fails here first.
  ASSERT_EQ(files.size(), 29u);
  for (const auto& [name, path] : files) {
    SCOPED_TRACE(name);
    const std::string real = package_file(path);
    EXPECT_TRUE(engine_file_verified(name, real));
    // A file cut by one byte or longer by one newline must fail just like an error text, so
    // looking plausible is not enough.
    for (const std::string& other : {real.substr(0, real.size() / 2), real.substr(0, real.size() - 1), real + "\n",
                                     kTextError, kErrorPage, std::string()})
      EXPECT_FALSE(engine_file_verified(name, other)) << other.size() << " bytes";
  }
  // A real file under another file's name, a font for another font included.
  EXPECT_FALSE(engine_file_verified("KaTeX_Main-Regular.woff2", package_file("katex/dist/fonts/KaTeX_Main-Bold.woff2")));
  // The same typeface in the older font format is still the wrong file.
  EXPECT_FALSE(engine_file_verified("KaTeX_Main-Regular.woff2", package_file("katex/dist/fonts/KaTeX_Main-Regular.woff")));
  EXPECT_FALSE(engine_file_verified("github.min.css", package_file("@highlightjs/cdn-assets/styles/github-dark.min.css")));
  // A name outside the catalogue is refused even with harmless text.
  EXPECT_FALSE(engine_file_verified("readme.txt", "text"));
}

TEST(EngineFileCheck, ScriptsWithoutAPinnedCopyPassOnTheirFormAlone) {
  const struct {
    std::string name;
    std::string body;
    bool passes;
  } cases[] = {
      {"core.js", "export const core = 1;", true},
      {"dom.js", "\xEF\xBB\xBF\n  import{core}from \"./core.js\";", true},
      {"pele.min.js", "/*! Pele */;var pele=(()=>{})();", true},
      {"core.js", kErrorPage, false},
      {"dom.js", "\xEF\xBB\xBF \r\n<html>", false},
      {"core.js", " \n\t", false},
      {"core.js", std::string("var a=1;") + '\0', false},  // a binary body
      {"core.js", "var a='\xC3';", false},                 // not UTF-8
      {"core.js", "", false},
  };
  // A byte order mark and white space before the code are skipped, so "<html>" behind them is
  // still recognized as a page. A body with nothing else in it fails like an empty one. The NUL
  // byte is appended separately because a plain literal would end there.
  for (const auto& test : cases)
    EXPECT_EQ(engine_file_verified(test.name, test.body), test.passes) << test.name << " <- " << test.body;
}

// The style sheet passes only after rewrite_katex_css, the reverse of the download check, which
// wants the published bytes. core.js passes as a download by its form, yet fails here with the
// same text.
TEST(EngineFileCheck, TheCacheHoldsEachFileInTheFormItIsStoredIn) {
  testing::TempUserFolders folders;
  const std::filesystem::path folder = folders.local() / "cache";
  const std::string sheet = package_file("katex/dist/katex.min.css");
  const std::string font = package_file("katex/dist/fonts/KaTeX_Main-Regular.woff2");
  const struct {
    std::string name;
    std::string body;
    bool intact;
  } cases[] = {
      {"katex.min.css", rewrite_katex_css(sheet), true},
      {"katex.min.css", sheet, false},  // as published, not as the page needs it
      {"KaTeX_Main-Regular.woff2", font, true},
      {"KaTeX_Main-Regular.woff2", font.substr(0, font.size() - 1), false},
      {"KaTeX_Main-Regular.woff2", kErrorPage, false},
      {"KaTeX_Main-Regular.woff2", "", false},
      {"core.js", "export const core = 1;", false},  // nothing to hold it to
  };
  for (const auto& test : cases) {
    // Rows with the same name overwrite one file, so each row is judged on its own contents.
    testing::write_file(folder / test.name, test.body);
    EXPECT_EQ(cached_engine_file_verified(folder / test.name, test.name), test.intact)
        << test.name << " (" << test.body.size() << " bytes)";
  }
  // The last font row left a file here. Removing it tests a missing file first and then makes room
  // for a folder of that name, and both must fail without an error escaping.
  std::filesystem::remove(folder / "KaTeX_Main-Regular.woff2");
  EXPECT_FALSE(cached_engine_file_verified(folder / "KaTeX_Main-Regular.woff2", "KaTeX_Main-Regular.woff2"));
  std::filesystem::create_directories(folder / "KaTeX_Main-Regular.woff2");
  EXPECT_FALSE(cached_engine_file_verified(folder / "KaTeX_Main-Regular.woff2", "KaTeX_Main-Regular.woff2"));
}

}  // namespace
}  // namespace quelto
