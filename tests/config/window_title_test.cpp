/*
 * Runs a table of paths and format strings through window_title, then checks the title when no
 * document is open. Cases with a document state the exact title, so the fallback for missing or
 * unknown formats and the handling of odd paths are fixed together. The empty path takes its text
 * from the process-wide language.
 */
#include "config/window_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "i18n/i18n.h"

namespace quelto {
namespace {

TEST(WindowTitle, FormatsOfADocumentPath) {
  struct Case {
    std::string path;
    std::optional<std::string> format;
    std::string title;
  };
  const Case cases[] = {
      {"/docs/a.md", "filename", "a.md - quelto"},
      {"/docs/a.md", "name_path", "a.md /docs - quelto"},
      {"/docs/a.md", std::nullopt, "/docs/a.md - quelto"},
      {"/docs/a.md", "path", "/docs/a.md - quelto"},
      {"/docs/a.md", "FILENAME", "/docs/a.md - quelto"},  // formats compare case-sensitively
      {"a.md", "name_path", "a.md - quelto"},
      {"/a.md", "name_path", "a.md / - quelto"},
      {"/docs//a.md/", "name_path", "a.md /docs - quelto"},
      {"/docs/..", "filename", "/docs/.. - quelto"},  // no last name: the whole path stands in
      {"/", "filename", "/ - quelto"},
      {"/", "name_path", "/ - quelto"},  // the root has no folder part
      {"/..", "name_path", "/.. / - quelto"},
      {"/docs/\xff.md", "filename", "\xEF\xBF\xBD.md - quelto"},
      {"/d\xff/a.md", "name_path", "a.md /d\xEF\xBF\xBD - quelto"},
  };
  // With name_path, "/docs//a.md/" gives the name "a.md" and the folder "/docs", so doubled and
  // trailing slashes vanish.
  for (const Case& c : cases) {
    EXPECT_EQ(window_title(c.path, c.format), c.title) << c.path << " " << c.format.value_or("(none)");
  }
}

TEST(WindowTitle, NoDocumentShowsTheNewTabTextOfTheCurrentLanguage) {
  // The language is shared by the whole process, so it is put back at the end for later tests.
  const Language before = current_language();
  set_language(Language::en);
  EXPECT_EQ(window_title("", "filename"), "New Tab - quelto");
  EXPECT_EQ(window_title("", std::nullopt), "New Tab - quelto");
  set_language(before);
}

}  // namespace
}  // namespace quelto
