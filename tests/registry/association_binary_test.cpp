// The association modes as a user runs them: the real binary, its output, the registry it leaves and
// the desktop files it writes in a temporary XDG home.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_icon/png_codec.h"
#include "config/config_file.h"
#include "platform/registry.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;
using testing::BinaryRun;
using testing::ScopedEnv;
using testing::TempDir;

constexpr auto kUser = RegistryRoot::current_user;
const std::string kExtension = "Software\\Classes\\.md";
const std::string kProgId = "Software\\Classes\\Quelto";
const std::string kUserChoice = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.md\\UserChoice";
// Explorer shows verbs under SystemFileAssociations for the extension whichever program is its
// default, so this entry does not depend on a bind.
const std::string kVerb = "Software\\Classes\\SystemFileAssociations\\.md\\shell\\quelto";
// The Windows text for error 2, expected below for a missing value as well as for a missing key.
const std::string kNotFound = "The system cannot find the file specified. (os error 2)";

class AssociationBinaryTest : public ::testing::Test {
 protected:
  fs::path platform_dir() const { return root_.path() / "platform"; }
  fs::path data_home() const { return root_.path() / "xdg-data"; }
  fs::path config_home() const { return root_.path() / "xdg-config"; }
  fs::path desktop_file() const { return data_home() / "applications" / "quelto.desktop"; }
  fs::path mimeapps() const { return config_home() / "mimeapps.list"; }
  // The expected registry values hold the binary's resolved absolute path, so links and relative
  // parts are taken out before comparing.
  std::string exe() const { return fs::canonical(QUELTO_BINARY).string(); }

  // Runs the binary with its home, XDG and application data folders all below the temporary root
  // and the fake platform selected, so a test touches no real user settings. The extra pairs add
  // what a single run needs, such as an integrity level.
  BinaryRun run(const std::vector<std::string>& arguments, std::vector<std::pair<std::string, std::string>> extra = {}) {
    std::vector<std::pair<std::string, std::string>> environment{
        {"PATH", "/usr/bin:/bin"},
        {"LANG", "en_US.UTF-8"},
        {"HOME", root_.path().string()},
        {"APPDATA", (root_.path() / "roaming").string()},
        {"LOCALAPPDATA", (root_.path() / "local").string()},
        {"USERPROFILE", root_.path().string()},
        {"QUELTO_PLATFORM", "fake"},
        {"QUELTO_PLATFORM_DIR", platform_dir().string()},
        {"XDG_DATA_HOME", data_home().string()},
        {"XDG_CONFIG_HOME", config_home().string()}};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return testing::run_binary(QUELTO_BINARY, arguments, environment, root_.path());
  }

  std::string user_value(const std::string& key, const std::string& name = "") const {
    return platform::read_text(kUser, key, name).value_or("<none>");
  }

  // Has to stay above env_: members are initialized in declaration order, and the environment
  // values are built from this path.
  TempDir root_;
  // This process reads the same hive files and config.json as the child writes.
  ScopedEnv env_{{"QUELTO_PLATFORM_DIR", platform_dir().string()},
                 {"APPDATA", (root_.path() / "roaming").string()},
                 {"USERPROFILE", root_.path().string()}};
};

TEST_F(AssociationBinaryTest, BindTakesOverAndUnbindGivesBack) {
  // The earlier class must exist as a key of its own. That is what makes the bind remember
  // "txtfile"; the next test leaves the key out and gets an empty backup.
  ASSERT_TRUE(platform::create_key(kUser, "Software\\Classes\\txtfile"));
  ASSERT_TRUE(platform::create_key(kUser, kExtension));
  ASSERT_TRUE(platform::set_text(kUser, kExtension, "", "txtfile"));
  // Explorer puts a UserChoice key before the extension's default value, so a bind that left it in
  // place would have no visible effect.
  ASSERT_TRUE(platform::create_key(kUser, kUserChoice));
  ASSERT_TRUE(platform::set_text(kUser, kUserChoice, "Progid", "Other.md"));
  // Another section and another program's default are there beforehand, to show that both survive
  // the bind and the unbind.
  testing::write_file(mimeapps(), "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
                                  "text/markdown=typora.desktop;\n");

  const BinaryRun bind = run({"--bind"});
  EXPECT_EQ(bind.out, "Set as default .md handler\n");
  EXPECT_EQ(bind.exit_code, 0) << bind.err;
  EXPECT_EQ(user_value(kExtension), "Quelto");
  EXPECT_EQ(user_value(kProgId), "Markdown File");
  EXPECT_EQ(user_value(kProgId + "\\DefaultIcon"), exe() + ",0");
  EXPECT_EQ(user_value(kProgId + "\\shell"), "open");
  EXPECT_EQ(user_value(kProgId + "\\shell\\open"), "Open with quelto");
  // Both the program and %1 are quoted, so that a path with spaces reaches the program as one
  // argument.
  EXPECT_EQ(user_value(kProgId + "\\shell\\open\\command"), "\"" + exe() + "\" \"%1\"");
  EXPECT_FALSE(platform::open_key(kUser, kUserChoice));
  EXPECT_EQ(load_md_backup(), "txtfile");
  const std::string entry = testing::read_file(desktop_file());
  EXPECT_NE(entry.find("\nExec=\"" + exe() + "\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=text/markdown;\n"), std::string::npos) << entry;
  // The program is put in front of the earlier default instead of replacing it, so unbinding only
  // has to take its own name out.
  EXPECT_EQ(testing::read_file(mimeapps()), "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                                            "[Default Applications]\ntext/markdown=quelto.desktop;typora.desktop;\n");

  // Already current: nothing is written, so even a restricted process succeeds.
  const BinaryRun again = run({"--bind"}, {{"QUELTO_FAKE_INTEGRITY_RID", "0x1000"}});
  EXPECT_EQ(again.out, "Set as default .md handler\n");
  EXPECT_EQ(again.exit_code, 0);

  const BinaryRun unbind = run({"--unbind"});
  EXPECT_EQ(unbind.out, "已取消 .md 默认打开程序\n");  // no preparation, so no language was chosen
  EXPECT_EQ(unbind.exit_code, 0) << unbind.err;
  // The default comes from the backup that the bind saved, not from anything left in the
  // extension's key.
  EXPECT_EQ(user_value(kExtension), "txtfile");
  EXPECT_FALSE(platform::open_key(kUser, kProgId));
  EXPECT_EQ(load_md_backup(), "txtfile");  // kept for the next bind
  EXPECT_FALSE(fs::exists(desktop_file()));
  EXPECT_EQ(testing::read_file(mimeapps()), "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                                            "[Default Applications]\ntext/markdown=typora.desktop;\n");
}

TEST_F(AssociationBinaryTest, BindOverAnUnknownClassForgetsItAndUnbindClearsTheDefault) {
  ASSERT_TRUE(platform::create_key(kUser, kExtension));
  // No class key named Gone.md exists, so giving .md back to it would leave the extension pointing
  // at nothing.
  ASSERT_TRUE(platform::set_text(kUser, kExtension, "", "Gone.md"));
  ASSERT_EQ(run({"--bind"}).exit_code, 0);
  EXPECT_EQ(load_md_backup(), "");
  ASSERT_EQ(run({"--unbind"}).exit_code, 0);
  // With no backup to restore, only the default value is deleted; the extension's key itself
  // stays.
  EXPECT_EQ(user_value(kExtension), "<none>");
  EXPECT_TRUE(platform::open_key(kUser, kExtension));
  // The bind created this file. The unbind drops the emptied line but leaves the section header
  // and the file.
  EXPECT_EQ(testing::read_file(mimeapps()), "[Default Applications]\n");
}

TEST_F(AssociationBinaryTest, RestrictedProcessWritesNothing) {
  const std::string refusal = "[registry] 拒绝写入：进程完整性级别 RID=0x1000\nError: quelto 正以受限权限（低完整性级别 / "
                              "沙箱）运行，无法写入注册表。请关闭它，直接从文件资源管理器启动 quelto 后再绑定。\n";
  // These modes refuse before a language is chosen, so they share one exact text. Binding is
  // checked apart because its message is in English.
  for (const std::string mode : {"--install", "--uninstall", "--uninstall-full", "--unbind"}) {
    const BinaryRun refused = run({mode}, {{"QUELTO_FAKE_INTEGRITY_RID", "0x1000"}});
    EXPECT_EQ(refused.err, refusal) << mode;
    EXPECT_EQ(refused.out, "") << mode;
    EXPECT_EQ(refused.exit_code, 1) << mode;
  }
  // 4096 is 0x1000 in decimal: the level may be given in either notation and is refused the same
  // way.
  const BinaryRun bind = run({"--bind"}, {{"QUELTO_FAKE_INTEGRITY_RID", "4096"}});
  EXPECT_EQ(bind.exit_code, 1);
  EXPECT_NE(bind.err.find("cannot write the registry"), std::string::npos) << bind.err;  // English after preparation
  // The hive file and the data folder are missing altogether, which shows that the refusal came
  // before the first write and not halfway.
  EXPECT_FALSE(fs::exists(platform_dir() / "HKCU.json"));
  EXPECT_FALSE(fs::exists(data_home()));
}

TEST_F(AssociationBinaryTest, ContextMenuComesAndGoesAndAnEmptyHiveStaysEmpty) {
  // Both uninstall modes run on an empty hive first. Finding nothing to remove is a success with
  // exit code 0, not an error.
  const BinaryRun nothing = run({"--uninstall"});
  EXPECT_EQ(nothing.out, "未找到已安装的右键菜单\n");
  EXPECT_EQ(nothing.exit_code, 0);
  const BinaryRun full = run({"--uninstall-full"});
  EXPECT_EQ(full.out, "未找到已安装的右键菜单\n文件关联和“打开方式”条目已清理\n");
  EXPECT_EQ(full.exit_code, 0);
  EXPECT_FALSE(fs::exists(platform_dir() / "HKCU.json"));  // uninstalling only opens keys

  const BinaryRun install = run({"-i"});
  EXPECT_EQ(install.out, "右键菜单已安装（无需管理员权限）\n   右键点击任意 .md 文件即可看到 \"quelto\" 选项。\n"
                         "   如果没有立即出现，请尝试重启文件资源管理器。\n");
  EXPECT_EQ(user_value(kVerb), "quelto");
  EXPECT_EQ(user_value(kVerb, "Icon"), exe() + ",0");
  // The menu entry starts the program with the same quoted command as the file type's open verb.
  EXPECT_EQ(user_value(kVerb + "\\command"), "\"" + exe() + "\" \"%1\"");
  EXPECT_TRUE(fs::exists(desktop_file()));
  EXPECT_FALSE(fs::exists(mimeapps()));  // offered for .md, not made its default

  // Another program's class carries the entry too.
  ASSERT_TRUE(platform::create_key(kUser, "Software\\Classes\\Typora.md\\shell\\quelto"));
  const BinaryRun uninstall = run({"-u"});
  // One line for the user's own entry, one for each other class that carried it, then the summary.
  EXPECT_EQ(uninstall.out, "已为当前用户卸载右键菜单\n已从 Typora.md 移除右键菜单\n右键菜单已卸载\n");
  EXPECT_FALSE(platform::open_key(kUser, kVerb));
  EXPECT_FALSE(platform::open_key(kUser, "Software\\Classes\\Typora.md\\shell\\quelto"));
  EXPECT_FALSE(fs::exists(desktop_file()));
}

TEST_F(AssociationBinaryTest, RegistryProbeReportsEachStep) {
  // This key and the program's class exist beforehand while FileExts\.md does not, so the report
  // shows both a successful and a failed delete_tree.
  ASSERT_TRUE(platform::create_key(kUser, kExtension));
  ASSERT_TRUE(platform::set_text(kUser, kExtension, "", "txtfile"));
  ASSERT_TRUE(platform::create_key(kUser, kProgId));
  const fs::path script = root_.path() / "script.json";
  // Stands in for the output of whoami. Of its two lines only the one with the mandatory label
  // shows up in the report; the column header is left out.
  testing::write_file(script, R"({"process.capture:whoami": {"stdout": "Group Name\r\nMandatory Label\\Medium )"
                              R"(Mandatory Level  Label  S-1-16-8192\r\n", "exit_code": 0}})");
  const BinaryRun probe = run({"--reg-probe"}, {{"QUELTO_PLATFORM_SCRIPT", script.string()}});
  EXPECT_EQ(probe.exit_code, 0);
  EXPECT_EQ(probe.out, "");
  // The whole report goes to stderr and stdout stays empty. A step that fails is written down as
  // Err and the next one still runs, with exit code 0 at the end.
  EXPECT_EQ(probe.err, "--- reg probe: prog_id=Quelto\n"
                       "token: Mandatory Label\\Medium Mandatory Level  Label  S-1-16-8192\n"
                       "token restricted? false\n"
                       "read Software\\Classes\\.md default = Ok(\"txtfile\")\n"
                       "open .md ok (disposition REG_OPENED_EXISTING_KEY)\n"
                       "  set probe value  = Ok(())\n"
                       "  read back        = Ok(\"x\")\n"
                       "  delete probe val = Ok(())\n"
                       "  read after delete= Err(" + kNotFound + ")\n"
                       "  delete default   = Ok(())\n"
                       "  default after    = Err(" + kNotFound + ")\n"
                       "delete_tree Classes\\QueltoProbeTmp = Ok(())\n"
                       "delete_tree FileExts\\.md = Err(" + kNotFound + ")\n"
                       "delete_tree Classes\\Quelto = Ok(())\n");
  // The probe is not read-only: it deletes the program's class and the default value of .md, so a
  // bind is undone by running it.
  EXPECT_FALSE(platform::open_key(kUser, kProgId));
}

TEST_F(AssociationBinaryTest, FullUninstallCleansOnlyThisProgramsOpenWithEntries) {
  const std::string list = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.md\\OpenWithList";
  // Explorer's lists name a program by its file name alone, so the entries are built from the name
  // of the binary under test.
  const std::string exe_name = fs::path(exe()).filename().string();
  ASSERT_TRUE(platform::create_key(kUser, kExtension));
  ASSERT_TRUE(platform::set_text(kUser, kExtension, "", "Quelto"));
  ASSERT_TRUE(platform::create_key(kUser, kProgId + "\\shell"));
  ASSERT_TRUE(platform::create_key(kUser, list));
  ASSERT_TRUE(platform::set_text(kUser, list, "a", exe_name));
  ASSERT_TRUE(platform::set_text(kUser, list, "b", "other.exe"));
  // MRUList holds the value names in order of use, here b before a. When a is removed its letter
  // has to go too, or the list would name a value that no longer exists.
  ASSERT_TRUE(platform::set_text(kUser, list, "MRUList", "ba"));
  ASSERT_TRUE(platform::create_key(kUser, "Software\\Classes\\Applications\\" + exe_name + "\\shell\\open\\command"));

  const BinaryRun full = run({"--uninstall-full"});
  EXPECT_EQ(full.exit_code, 0) << full.err;
  EXPECT_EQ(user_value(kExtension), "<none>");  // no backup: cleared, not set back to ourselves
  EXPECT_FALSE(platform::open_key(kUser, kProgId));
  EXPECT_EQ(user_value(list, "a"), "<none>");
  EXPECT_EQ(user_value(list, "b"), "other.exe");
  EXPECT_EQ(user_value(list, "MRUList"), "b");
  EXPECT_FALSE(platform::open_key(kUser, "Software\\Classes\\Applications\\" + exe_name));

  // Only our entry left: the list goes as a whole.
  ASSERT_TRUE(platform::set_text(kUser, list, "b", exe_name));
  // Value b now holds this program and is the last one listed, so nothing of another program is
  // lost with the key.
  ASSERT_EQ(run({"--uninstall-full"}).exit_code, 0);
  EXPECT_FALSE(platform::open_key(kUser, list));
}

// The icon messages of the settings window, as its page sends them: a picked picture becomes the
// file type's, the context entry's and the desktop file's icon, and reset brings the built-in back.
TEST_F(AssociationBinaryTest, AChosenIconReachesTheDesktopAndResetTakesItBack) {
  // Binding and installing come first because the icon is checked in the file type's key, the
  // context entry and the desktop file, which these two runs create.
  ASSERT_EQ(run({"--bind"}).exit_code, 0);
  ASSERT_EQ(run({"--install"}).exit_code, 0);
  const fs::path picture = root_.path() / "picture.png";
  // Two pixels in RGBA order: an opaque red one and a half transparent blue one.
  testing::write_file(picture, encode_png({2, 1, {255, 0, 0, 255, 0, 0, 255, 128}}).value());
  // Only the signature of a GIF, which is enough for the picture to be refused as an unsupported
  // format.
  testing::write_file(root_.path() / "moving.gif", "GIF89a");
  const fs::path journal = root_.path() / "journal.jsonl";
  const auto settings_window = [&](const std::string& message, const fs::path& chosen) {
    // The old journal is removed so that the text returned belongs to this run alone; otherwise a
    // later check could match an earlier message.
    fs::remove(journal);
    // The control file delivers the page's message and then closes the window, which lets the run
    // end by itself.
    testing::write_file(root_.path() / "control", "message 1 " + message + "\nclose\n");
    const BinaryRun shown = run({"--settings"}, {{"QUELTO_CHROMIUM", "/bin/true"},
                                                 {"QUELTO_PLATFORM_CONTROL", (root_.path() / "control").string()},
                                                 {"QUELTO_PLATFORM_JOURNAL", journal.string()},
                                                 {"QUELTO_FAKE_DIALOG_PICK_ICON", chosen.string()}});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    return testing::read_file(journal);
  };
  const fs::path custom = root_.path() / "roaming" / "quelto" / "app_icon.png";

  const std::string picked = settings_window("pick-app-icon", picture);
  EXPECT_NE(picked.find("__mdAppIconUpdated(true)"), std::string::npos) << picked;
  // Only the start of the icon's address is compared, as the string is left open after the path.
  EXPECT_NE(picked.find(R"("icon":")" + custom.string()), std::string::npos) << picked;
  const std::string shell_icon = user_value(kProgId + "\\DefaultIcon");
  // The file name is checked by its prefix only; what follows it is not fixed here. The value is
  // kept to compare the context entry and the refused pick with it.
  EXPECT_TRUE(shell_icon.starts_with((root_.path() / "roaming" / "quelto" / "shell_icon_").string())) << shell_icon;
  EXPECT_EQ(user_value(kVerb, "Icon"), shell_icon);
  EXPECT_NE(testing::read_file(desktop_file()).find("\nIcon=" + custom.string() + "\n"), std::string::npos);

  const std::string refused = settings_window("pick-app-icon", root_.path() / "moving.gif");
  // The quotes are escaped because the script call is itself stored inside a JSON string in the
  // journal.
  EXPECT_NE(refused.find(R"(__mdAppIconUpdated(false,\"unsupported format\"))"), std::string::npos) << refused;
  // A refused picture leaves the icon chosen before in place.
  EXPECT_EQ(user_value(kProgId + "\\DefaultIcon"), shell_icon);

  const std::string reset = settings_window("reset-app-icon", {});
  EXPECT_NE(reset.find("__mdAppIconUpdated(true)"), std::string::npos) << reset;
  EXPECT_FALSE(fs::exists(custom));
  // The shell goes back to the first icon inside the binary, while the desktop file names the icon
  // "quelto" instead of a path.
  EXPECT_EQ(user_value(kProgId + "\\DefaultIcon"), exe() + ",0");
  EXPECT_EQ(user_value(kVerb, "Icon"), exe() + ",0");
  EXPECT_NE(testing::read_file(desktop_file()).find("\nIcon=quelto\n"), std::string::npos);
}

}  // namespace
}  // namespace quelto
