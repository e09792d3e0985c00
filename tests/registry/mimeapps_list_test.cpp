/*
 * Checks the text edit that puts a program at the head of a MIME type's defaults or takes it out.
 * Each case gives the file before and after, and a single parameterized test compares them as
 * whole text, so lines that should stay untouched are checked too.
 */
#include "registry/mimeapps_list.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

struct MimeappsCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string before;
  // True puts the program first, false removes it.
  bool lead;
  std::string after;
};

class MimeappsList : public ::testing::TestWithParam<MimeappsCase> {};

TEST_P(MimeappsList, LeadsOrLeavesTheMarkdownDefaults) {
  const MimeappsCase& c = GetParam();
  EXPECT_EQ(with_default_application(c.before, "text/markdown", "quelto.desktop", c.lead), c.after);
}

// When leading, "x.desktop;quelto.desktop;" becomes "quelto.desktop;x.desktop;": the old mention
// goes and the rest keep their order. When removing, a line left without programs is dropped
// entirely.
INSTANTIATE_TEST_SUITE_P(
    Cases, MimeappsList,
    ::testing::Values(
        MimeappsCase{"EmptyFileGetsTheSection", "", true, "[Default Applications]\ntext/markdown=quelto.desktop;\n"},
        MimeappsCase{"OtherSectionsKept", "[Added Associations]\na/b=x.desktop;\n", true,
                     "[Added Associations]\na/b=x.desktop;\n\n[Default Applications]\ntext/markdown=quelto.desktop;\n"},
        MimeappsCase{"LeadsWithoutDuplicating", "[Default Applications]\ntext/markdown = x.desktop;quelto.desktop;\n",
                     true, "[Default Applications]\ntext/markdown=quelto.desktop;x.desktop;\n"},
        MimeappsCase{"InsertedRightUnderTheHeader", "[Default Applications]\ntext/html=f.desktop\n[Other]\n", true,
                     "[Default Applications]\ntext/markdown=quelto.desktop;\ntext/html=f.desktop\n[Other]\n"},
        MimeappsCase{"RemovedKeepsTheOthersInOrder", "[Default Applications]\ntext/markdown=quelto.desktop;x;y;\n",
                     false, "[Default Applications]\ntext/markdown=x;y;\n"},
        MimeappsCase{"LastOneTakesTheLine", "[Default Applications]\ntext/markdown=quelto.desktop;\ntext/x=a;\n", false,
                     "[Default Applications]\ntext/x=a;\n"},
        MimeappsCase{"SameKeyInAnotherSectionUntouched", "[Added Associations]\ntext/markdown=quelto.desktop;\n",
                     false, "[Added Associations]\ntext/markdown=quelto.desktop;\n"},
        MimeappsCase{"NothingToRemove", "", false, ""}),
    [](const ::testing::TestParamInfo<MimeappsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelto
