/*
 * Gives name_asset pairs of file name and MIME type and compares the naming it derives. A name's
 * extension is used in lowercase, the type fills in where the name has none, and "bin" stands in
 * when neither helps. A second test covers the length limit.
 */
#include "server/editor_api/asset_naming.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(AssetNaming, NameAndTypeGiveExtensionKindAndTexts) {
  // "LongExtension1" is lowered and cut to eight characters, "longexte", and "j-p_g" loses its
  // marks. Display texts drop brackets, parentheses, backslashes and outer spaces; "[]()" leaves
  // nothing, so it becomes "pasted.bin".
  const struct {
    const char* name;
    const char* mime;
    const char* prefix;
    const char* extension;
    const char* display;
    const char* alt;
  } cases[] = {
      {"", "image/png", "img", "png", "pasted.png", "pasted"},
      {"Report.PDF", "application/pdf", "file", "pdf", "Report.PDF", "Report"},
      {"archive.tar.gz", "", "file", "gz", "archive.tar.gz", "archive.tar"},
      {"photo.j-p_g", "", "img", "jpg", "photo.j-p_g", "photo"},
      {"very.LongExtension1", "", "file", "longexte", "very.LongExtension1", "very"},
      {" my [file] (1)\\x.txt ", "", "file", "txt", "my file 1x.txt", "my file 1x"},
      {"", "", "file", "bin", "pasted.bin", "pasted"},
      {"", " IMAGE/JPEG; charset=x ", "img", "jpg", "pasted.jpg", "pasted"},
      {"", "image/avif", "img", "png", "pasted.png", "pasted"},
      {"", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "file", "docx",
       "pasted.docx", "pasted"},
      {".hidden", "", "file", "bin", ".hidden", ".hidden"},
      {"notes.", "text/plain", "file", "txt", "notes.", "notes"},
      {"[]()", "", "file", "bin", "pasted.bin", "pasted"},
  };
  for (const auto& c : cases) {
    const AssetNaming naming = name_asset(c.name, c.mime);
    EXPECT_EQ(naming.prefix, c.prefix) << c.name << " " << c.mime;
    // The string_view makes this compare text, not pointers.
    EXPECT_EQ(naming.is_image, std::string_view(c.prefix) == "img") << c.name << " " << c.mime;
    EXPECT_EQ(naming.extension, c.extension) << c.name << " " << c.mime;
    EXPECT_EQ(naming.display, c.display) << c.name << " " << c.mime;
    EXPECT_EQ(naming.alt, c.alt) << c.name << " " << c.mime;
  }
}

TEST(AssetNaming, DisplayTextKeepsAtMostAHundredTwentyCharacters) {
  std::string name;
  for (int i = 0; i < 130; ++i) name += "\xE6\x96\x87";  // one CJK character, three bytes
  const AssetNaming naming = name_asset(name + ".md", "");
  // The limit counts characters, not bytes: 120 of three bytes each are 360.
  EXPECT_EQ(naming.display, name.substr(0, 360));
  // Of 133 characters the last 13 go, ".md" among them, so no extension is left to strip for alt.
  EXPECT_EQ(naming.alt, naming.display) << "the cut took the extension with it";
}

}  // namespace
}  // namespace quelto
