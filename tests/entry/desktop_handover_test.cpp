// The settings status as the entry sets it up: what the registry says of the .md association
// reaches the answer through the operations the entry hands to the server.
#include <gtest/gtest.h>

#include "entry/desktop_handover.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "server/settings/desktop_integration.h"
#include "server/settings_fixture.h"

namespace quelto {
namespace {

using platform::RegistryRoot;

constexpr auto kUser = RegistryRoot::current_user;
constexpr std::string_view kExtension = "Software\\Classes\\.md";
constexpr std::string_view kOpenCommand = "Software\\Classes\\Quelto\\shell\\open\\command";

// Puts the entry's desktop operations in place of whatever the server held. The destructor hands
// over an empty set, so that tests that run later in the same process do not use them.
class DesktopHandover : public testing::SettingsRoutes {
 protected:
  DesktopHandover() { hand_desktop_operations_to_server(); }
  ~DesktopHandover() override { set_desktop_integration({}); }

  // The empty value name addresses the default value of the key. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  void write_user_value(std::string_view key, const std::string& value) {
    ASSERT_TRUE(platform::create_key(kUser, key));
    ASSERT_TRUE(platform::set_text(kUser, key, "", value));
  }

  // Must be declared before env_, whose initializer reads its path. Both are ready before the
  // constructor body hands over the operations.
  testing::TempDir platform_dir_;
  testing::ScopedEnv env_{{"QUELTO_PLATFORM_DIR", platform_dir_.path().string()}};
};

TEST_F(DesktopHandover, StatusNamesTheBoundProgramAndWhetherItIsThisOne) {
  // The running program is the test binary itself, so its path plays the part of this executable.
  const std::string self = platform::own_exe_path().string();
  const struct {
    const char* what;
    const char* extension_target;  // nullptr: .md not written
    std::string command;           // empty: no open command
    nlohmann::json bound_exe;
    bool bound_to_self;
  } cases[] = {
      {"nothing registered", nullptr, "", nullptr, false},
      {"an empty open command", "Quelto", "\"\" \"%1\"", nullptr, false},
      {"this executable", "Quelto", "\"" + self + "\" \"%1\"", self, true},
      {"another copy of the program", "Quelto", "\"/opt/other/quelto\" \"%1\"", "/opt/other/quelto", false},
      {"this executable, but .md belongs elsewhere", "txtfile", "\"" + self + "\" \"%1\"", self, false},
  };
  // The rows build on each other, since nothing clears the registry between them: the row with
  // nothing registered has to stay first. In the last row the open command names this program but
  // .md points to txtfile, so bound_exe is set while bound_to_self is false.
  for (const auto& c : cases) {
    if (c.extension_target) write_user_value(kExtension, c.extension_target);
    if (!c.command.empty()) write_user_value(kOpenCommand, c.command);
    const auto status = call("GET", "/_settings/status");
    // A nullptr in the table is JSON null here, also expected when the command quotes an empty
    // program path.
    EXPECT_EQ(status["bound_exe"], c.bound_exe) << c.what;
    EXPECT_EQ(status["bound_to_self"], c.bound_to_self) << c.what;
  }
}

}  // namespace
}  // namespace quelto
