/*
 * Checks the Chromium command line built from a profile folder, extra arguments and facts about
 * the machine. The extra arguments are written for another browser shell, so they are translated
 * and not passed through: some features are dropped, one becomes a different switch, and the debug
 * port is kept only when valid. The tests look for single arguments and do not fix their order or
 * the full list.
 */
#include "platform/web_view/browser_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quelto::platform {
namespace {

bool has(const std::vector<std::string>& arguments, std::string_view wanted) {
  return std::ranges::find(arguments, wanted) != arguments.end();
}

// Proves that a switch is absent whatever its value, which an exact match could not.
bool has_prefix(const std::vector<std::string>& arguments, std::string_view prefix) {
  return std::ranges::any_of(arguments, [&](const std::string& a) { return a.starts_with(prefix); });
}

constexpr std::string_view shell_features =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,CalculateNativeWindowOcclusion";

TEST(ChromiumArguments, ShellArgumentsAreTranslated) {
  struct Case {
    std::string extra;
    std::vector<std::string> present;
    std::vector<std::string> absent_prefixes;
  };
  // The names starting with "ms" are dropped and CalculateNativeWindowOcclusion turns into its own
  // switch, so this list leaves nothing to disable and the whole switch must vanish. With
  // Translate in the list, only that name stays.
  const std::string features(shell_features);
  const Case cases[] = {
      {features, {"--disable-backgrounding-occluded-windows"}, {"--remote-debugging-port=", "--disable-features="}},
      {"--disable-features=msWebOOUI,Translate,CalculateNativeWindowOcclusion",
       {"--disable-features=Translate", "--disable-backgrounding-occluded-windows"}, {}},
      {features + " --remote-debugging-port=9333", {"--remote-debugging-port=9333"}, {}},
      {features + " --remote-debugging-port=", {}, {"--remote-debugging-port="}},
      {features + " --remote-debugging-port=0", {"--remote-debugging-port=0"}, {}},
      {features + " --remote-debugging-port=65536", {}, {"--remote-debugging-port="}},
      {features + " --remote-debugging-port=12ab", {}, {"--remote-debugging-port="}},
      {"--disable-features=msWebOOUI", {}, {"--disable-features="}},
  };
  for (const auto& c : cases) {
    // The other fields keep their defaults, as the extra arguments alone are under test.
    const auto arguments = chromium_arguments({.user_data_dir = "/p", .extra_arguments = c.extra});
    for (const auto& wanted : c.present) EXPECT_TRUE(has(arguments, wanted)) << c.extra << " lacks " << wanted;
    for (const auto& prefix : c.absent_prefixes) EXPECT_FALSE(has_prefix(arguments, prefix)) << c.extra;
  }
}

// Without a display the browser runs headless and gets no window class; as root it runs without a
// sandbox, with --test-type beside it. The two calls flip both facts together.
TEST(ChromiumArguments, DisplayAndUserDecideHeadlessAndSandbox) {
  const auto desktop = chromium_arguments({.user_data_dir = "/p", .has_display = true, .as_root = false});
  EXPECT_FALSE(has(desktop, "--headless=new"));
  EXPECT_FALSE(has(desktop, "--no-sandbox"));
  EXPECT_FALSE(has(desktop, "--test-type"));
  EXPECT_TRUE(has(desktop, "--class=quelto"));
  const auto server = chromium_arguments({.user_data_dir = "/p", .has_display = false, .as_root = true});
  EXPECT_TRUE(has(server, "--headless=new"));
  EXPECT_FALSE(has(server, "--class=quelto"));
  EXPECT_TRUE(has(server, "--no-sandbox"));
  EXPECT_TRUE(has(server, "--test-type")) << "no warning bar over the start window";
  // These must hold on either machine: the program talks to the browser through the pipe, and the
  // profile is the folder it was given.
  for (const auto& arguments : {desktop, server}) {
    EXPECT_TRUE(has(arguments, "--remote-debugging-pipe"));
    EXPECT_TRUE(has(arguments, "--user-data-dir=/p"));
    EXPECT_TRUE(has(arguments, "--disable-background-networking"));
  }
}

}  // namespace
}  // namespace quelto::platform
