#include "engines/engine_file_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/scoped_env.h"

namespace quelto {
namespace {

// The 87-byte page a mirror answered with status 200 in place of every engine file.
const std::string kErrorPage =
    "<!DOCTYPE html><html><head><title>Error</title></head><body>Rate limited</body></html>\n";

std::string package_file(const std::string& path) {
  return testing::read_file(QUELTO_FIXTURES_DIR "/../../ui/node_modules/" + path);
}

std::string cut(const std::string& body) { return body.substr(0, body.size() - 1); }

// A TrueType file of one table that lies `table_length` bytes from offset 28 (the end of the
// directory), in a body of `size` bytes.
std::string truetype(std::uint32_t table_length, std::size_t size) {
  std::string font(std::max<std::size_t>(size, 28), '\0');
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) font[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  put32(0, 0x00010000);
  font[5] = 1;  // one table
  font.replace(12, 4, "glyf");
  put32(20, 28);
  put32(24, table_length);
  font.resize(size);
  return font;
}

TEST(EngineFileCheck, EachKindRefusesWhatIsNotThatKindOfFile) {
  const std::string script = package_file("@highlightjs/cdn-assets/highlight.min.js");
  const std::string sheet = package_file("katex/dist/katex.min.css");
  const std::string woff2 = package_file("katex/dist/fonts/KaTeX_Main-Regular.woff2");
  const std::string woff = package_file("katex/dist/fonts/KaTeX_Main-Regular.woff");
  const std::string ttf = package_file("katex/dist/fonts/KaTeX_Main-Regular.ttf");
  ASSERT_EQ(kErrorPage.size(), 87u);
  const struct {
    std::string name;
    std::string body;
    bool plausible;
  } cases[] = {
      {"highlight.min.js", script, true},
      {"highlight.min.js", "\xEF\xBB\xBF\n  var a=1;", true},
      {"highlight.min.js", kErrorPage, false},
      {"highlight.min.js", "\xEF\xBB\xBF \r\n<html>", false},
      {"highlight.min.js", "", false},
      {"highlight.min.js", " \n\t", false},
      {"highlight.min.js", script.substr(0, 100) + '\0', false},  // a binary body
      {"highlight.min.js", "var a='\xC3';", false},               // not UTF-8
      {"katex.min.css", sheet, true},
      {"github-dark.min.css", kErrorPage, false},
      {"github.min.css", "<?xml version=\"1.0\"?><Error/>", false},
      {"KaTeX_Main-Regular.woff2", woff2, true},
      {"KaTeX_Main-Regular.woff2", cut(woff2), false},
      {"KaTeX_Main-Regular.woff2", woff2 + "x", false},
      {"KaTeX_Main-Regular.woff2", woff, false},  // another format under the name
      {"KaTeX_Main-Regular.woff2", kErrorPage, false},
      {"KaTeX_Main-Regular.woff", woff, true},
      {"KaTeX_Main-Regular.woff", cut(woff), false},
      {"KaTeX_Main-Regular.ttf", ttf, true},
      {"KaTeX_Main-Regular.ttf", ttf.substr(0, ttf.size() / 2), false},
      {"KaTeX_Main-Regular.ttf", truetype(100, 128), true},
      {"KaTeX_Main-Regular.ttf", truetype(101, 128), false},
      {"KaTeX_Main-Regular.ttf", truetype(100, 20), false},  // the directory itself is cut
      {"KaTeX_Main-Regular.ttf", kErrorPage, false},
      {"readme.txt", "text", false},  // no kind: never an engine file
  };
  for (const auto& test : cases) {
    EXPECT_EQ(engine_file_plausible(test.name, test.body), test.plausible)
        << test.name << " <- " << test.body.substr(0, 40) << " (" << test.body.size() << " bytes)";
  }
}

}  // namespace
}  // namespace quelto
