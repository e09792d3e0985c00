/*
 * Checks which base folder each path function picks from APPDATA, LOCALAPPDATA and USERPROFILE. A
 * table of cases sets the three variables, calls one function and compares the text of its result.
 * A separate test shows that the environment is read anew at each call and that building a path
 * creates nothing on disk.
 */
#include "config/paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

struct FolderCase {
  const char* name;
  // An empty optional means the variable is unset, while an empty string means it is set to
  // nothing. The rules treat the two differently.
  std::optional<std::string> appdata;
  std::optional<std::string> localappdata;
  std::optional<std::string> userprofile;
  // A plain function pointer lets one test body serve all the path functions, as they take no
  // arguments.
  std::filesystem::path (*operation)();
  std::string expected;
};

class FolderRules : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderRules, PicksTheFirstBaseThatApplies) {
  const FolderCase& c = GetParam();
  ScopedEnv env{{"APPDATA", c.appdata}, {"LOCALAPPDATA", c.localappdata}, {"USERPROFILE", c.userprofile}};
  EXPECT_EQ(c.operation().string(), c.expected);
}

// Configuration paths try APPDATA, then USERPROFILE, then the current folder. The other data paths
// try LOCALAPPDATA first and then go the same way. An empty APPDATA still applies and gives a
// relative path such as quelto/config.json, but an empty LOCALAPPDATA is skipped: with "/r" in
// APPDATA, highlight_dir gives /r/quelto/highlight. A value that is not valid UTF-8 is passed over
// as if unset.
INSTANTIATE_TEST_SUITE_P(
    Paths, FolderRules,
    ::testing::Values(
        FolderCase{"ConfigUnderAppdata", "/home/u/.config", "/home/u/.local/share", "/home/u", config_file_path,
                   "/home/u/.config/quelto/config.json"},
        FolderCase{"CssBesideConfig", "/home/u/.config", std::nullopt, std::nullopt, custom_css_path,
                   "/home/u/.config/quelto/custom.css"},
        FolderCase{"PluginsBesideConfig", "/r", std::nullopt, std::nullopt, plugins_dir, "/r/quelto/plugins"},
        FolderCase{"PluginsStateBesideConfig", "/r", std::nullopt, std::nullopt, plugins_state_path,
                   "/r/quelto/plugins-state.json"},
        FolderCase{"ConfigFallsBackToProfile", std::nullopt, "/l", "/home/u", config_file_path,
                   "/home/u/quelto/config.json"},
        FolderCase{"EmptyAppdataIsRelative", "", std::nullopt, std::nullopt, config_file_path, "quelto/config.json"},
        FolderCase{"EmptyAppdataServesLocalToo", "", std::nullopt, "/home/u", katex_dir, "quelto/katex"},
        FolderCase{"EmptyLocalappdataSkipped", "/r", "", "/home/u", highlight_dir, "/r/quelto/highlight"},
        FolderCase{"LocalappdataFirst", "/r", "/l", "/home/u", mermaid_path, "/l/quelto/mermaid.min.js"},
        FolderCase{"LocalFallsBackToProfile", std::nullopt, std::nullopt, "/home/u", pele_path,
                   "/home/u/quelto/pele.min.js"},
        FolderCase{"NothingSetLocal", std::nullopt, std::nullopt, std::nullopt, live_dir, "./quelto/live"},
        FolderCase{"NothingSetConfig", std::nullopt, std::nullopt, std::nullopt, config_file_path,
                   "./quelto/config.json"},
        FolderCase{"TrailingSeparatorNotDoubled", "/r/", std::nullopt, std::nullopt, config_file_path,
                   "/r/quelto/config.json"},
        FolderCase{"InvalidUtf8DoesNotApply", "/r\xff", std::nullopt, "/p", config_file_path,
                   "/p/quelto/config.json"},
        FolderCase{"InvalidUtf8LocalDoesNotApply", "/r", "/l\xc0\xaf", std::nullopt, markmap_dir,
                   "/r/quelto/markmap"},
        FolderCase{"VisimerHasNoFurtherComponent", std::nullopt, "/l", std::nullopt, visimer_engines_dir,
                   "/l/quelto/visimer"},
        FolderCase{"CustomIconBesideConfig", "/r", "/l", std::nullopt, custom_icon_png_path, "/r/quelto/app_icon.png"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(Paths, ReadTheEnvironmentAtEveryCallAndCreateNothing) {
  TempDir root;
  ScopedEnv env{{"APPDATA", (root.path() / "a").string()}, {"LOCALAPPDATA", (root.path() / "b").string()}};
  EXPECT_EQ(config_file_path(), root.path() / "a" / "quelto" / "config.json");
  // A path cached from the first call would still point into "a" here.
  env.set("APPDATA", (root.path() / "c").string());
  EXPECT_EQ(config_file_path(), root.path() / "c" / "quelto" / "config.json");

  for (auto operation : {config_file_path, plugins_dir, custom_css_path, plugins_state_path, katex_dir, pele_path,
                         live_dir, markmap_dir, visimer_engines_dir, mermaid_path, highlight_dir}) {
    operation();
  }
  // Both bases lie inside this root, so a folder created by one of the calls above would be found.
  EXPECT_TRUE(std::filesystem::is_empty(root.path()));
}

}  // namespace
}  // namespace quelto
