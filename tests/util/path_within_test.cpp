/*
 * Checks path_is_within over a table of folder and path pairs. A folder contains itself, a slash
 * at its end changes nothing, and a shared beginning such as /notes and /notes2 is not enough.
 * NameCase decides whether letter case counts, beyond ASCII letters too.
 */
#include "util/path_within.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(PathWithin, ComparesWholeComponents) {
  const struct {
    const char* folder;
    const char* path;
    NameCase names;
    bool within;
  } cases[] = {
      {"/notes", "/notes/a.md", NameCase::exact, true},
      {"/notes", "/notes", NameCase::exact, true},
      {"/notes/", "/notes/a.md", NameCase::exact, true},
      {"/notes", "/notes2/a.md", NameCase::exact, false},
      {"/Notes", "/notes/a.md", NameCase::exact, false},
      {"/notes/a", "/notes", NameCase::exact, false},
      {"/Vault/Ärger", "/vault/ärger/page.md", NameCase::folded, true},
      {"/vault", "/vault2/page.md", NameCase::folded, false},
      {"/vault/sub", "/vault", NameCase::folded, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path_is_within(c.folder, c.path, c.names), c.within) << c.folder << " " << c.path;
}

}  // namespace
}  // namespace quelto
