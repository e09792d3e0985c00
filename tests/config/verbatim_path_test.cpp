#include "config/verbatim_path.h"

#include <gtest/gtest.h>

#include <string>

namespace quelto {
namespace {

struct VerbatimCase {
  std::string input;
  std::string simplified;
};

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(VerbatimPath, Simplification) {
  const std::string zhong = "\xe4\xb8\xad";  // 中: three bytes, one UTF-16 unit
  const VerbatimCase cases[] = {
      {R"(\\?\C:\docs\a.md)", R"(C:\docs\a.md)"},
      {R"(\\?\c:\)", R"(c:\)"},
      {R"(\\?\UNC\server\share\docs\a.md)", R"(\\server\share\docs\a.md)"},
      {R"(\\?\UNC\server\share)", R"(\\server\share)"},
      // Already plain, or not a path form these rules know.
      {R"(C:\docs\a.md)", R"(C:\docs\a.md)"},
      {R"(\\server\share\a.md)", R"(\\server\share\a.md)"},
      {"/home/u/a.md", "/home/u/a.md"},
      {R"(\\?\Volume{1234}\a.md)", R"(\\?\Volume{1234}\a.md)"},
      {R"(\\?\C:docs)", R"(\\?\C:docs)"},
      // Reserved device names, whatever the extension, letter case or trailing dots and spaces.
      {R"(\\?\UNC\server\share\con.txt)", R"(\\?\UNC\server\share\con.txt)"},
      {R"(\\?\C:\docs\Com1.tar)", R"(\\?\C:\docs\Com1.tar)"},
      {R"(\\?\C:\docs\lpt9 .md)", R"(\\?\C:\docs\lpt9 .md)"},
      {R"(\\?\C:\nul)", R"(\\?\C:\nul)"},
      {R"(\\?\C:\docs\con.tar.gz)", R"(\\?\C:\docs\con.tar.gz)"},  // still the device on Windows
      {R"(\\?\C:\docs\console.md)", R"(C:\docs\console.md)"},
      {R"(\\?\C:\docs\COM10)", R"(C:\docs\COM10)"},
      {R"(\\?\C:\.con)", R"(C:\.con)"},
      // Names Windows would change or refuse in plain form.
      {R"(\\?\UNC\server\share\name.)", R"(\\?\UNC\server\share\name.)"},
      {R"(\\?\C:\docs\name )", R"(\\?\C:\docs\name )"},
      {R"(\\?\C:\docs\..\a.md)", R"(\\?\C:\docs\..\a.md)"},
      {R"(\\?\C:\docs\.\a.md)", R"(\\?\C:\docs\.\a.md)"},
      {R"(\\?\C:\do:cs\a.md)", R"(\\?\C:\do:cs\a.md)"},
      {R"(\\?\C:\docs\a/b.md)", R"(\\?\C:\docs\a/b.md)"},
      {"\\\\?\\C:\\docs\\a\tb.md", "\\\\?\\C:\\docs\\a\tb.md"},
      {R"(\\?\UNC\server\share\a?.md)", R"(\\?\UNC\server\share\a?.md)"},
      // Not valid UTF-8: unchanged.
      {"\\\\?\\C:\\docs\\\xff.md", "\\\\?\\C:\\docs\\\xff.md"},
      {"\\\\?\\UNC\\server\\share\\\xff.md", "\\\\?\\UNC\\server\\share\\\xff.md"},
      // The 260 UTF-16 code unit limit (with the prefix for a disk path, of the plain form for a share);
      // bytes alone do not decide.
      {R"(\\?\UNC\server\share\)" + repeat("a", 245), R"(\\server\share\)" + repeat("a", 245)},
      {R"(\\?\UNC\server\share\)" + repeat("a", 246), R"(\\?\UNC\server\share\)" + repeat("a", 246)},
      {R"(\\?\UNC\s\t\)" + repeat(zhong, 120) + R"(\)" + repeat(zhong, 120),
       R"(\\s\t\)" + repeat(zhong, 120) + R"(\)" + repeat(zhong, 120)},
      {R"(\\?\C:\)" + repeat("a", 253), R"(C:\)" + repeat("a", 253)},
      {R"(\\?\C:\)" + repeat("a", 254), R"(\\?\C:\)" + repeat("a", 254)},
      {R"(\\?\C:\)" + repeat(zhong, 250), R"(C:\)" + repeat(zhong, 250)},
  };
  for (const VerbatimCase& c : cases) {
    EXPECT_EQ(simplify_verbatim_path(c.input).native(), c.simplified) << c.input;
  }
}

TEST(VerbatimPath, StripPrefixLeavesNetworkPathsVerbatim) {
  EXPECT_EQ(strip_verbatim_prefix(R"(\\?\C:\docs\a.md)").native(), R"(C:\docs\a.md)");
  EXPECT_EQ(strip_verbatim_prefix(R"(\\?\UNC\server\share\a.md)").native(), R"(\\?\UNC\server\share\a.md)");
}

}  // namespace
}  // namespace quelto
