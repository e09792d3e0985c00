/*
 * Checks how a new icon reaches the registry and the shortcut files. The shortcuts are listed and
 * joined with the icon into a fingerprint, a PowerShell script changes them, and a marker file
 * keeps the fingerprint once that has worked. The tests take these steps one by one and then run
 * them together through repoint_shell_icons, with temporary user folders and a scripted
 * PowerShell.
 */
#include "registry/shortcut_icon_sync.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/registry.h"
#include "registry/association_keys.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
namespace keys = association_keys;
using platform::RegistryRoot;
using testing::read_file;
using testing::write_file;

class ShortcutIconSyncTest : public ::testing::Test {
 protected:
  fs::path desktop() const { return users_.profile() / "Desktop"; }
  fs::path taskbar() const {
    return users_.roaming() / "Microsoft" / "Internet Explorer" / "Quick Launch" / "User Pinned" / "TaskBar";
  }
  fs::path marker() const { return shortcut_sync_marker_path(); }
  // What the fake PowerShell answers: an exit code, or nothing (it cannot be started).
  void powershell_exits_with(std::optional<int> code) {
    // An empty script has no answer for PowerShell, which stands for a program that does not
    // start; otherwise the given exit code is returned.
    write_file(script_, code ? R"({"process.capture:powershell": {"exit_code": )" + std::to_string(*code) + "}}" : "{}");
  }

  testing::TempUserFolders users_;
  // Built from users_ and used by env_, so the three members must keep this order.
  fs::path script_ = users_.profile() / "script.json";
  testing::ScopedEnv env_{{"QUELTO_PLATFORM", "fake"},
                          {"QUELTO_PLATFORM_SCRIPT", script_.string()},
                          {"QUELTO_PLATFORM_JOURNAL", std::nullopt},
                          {"PUBLIC", std::nullopt},
                          {"PROGRAMDATA", std::nullopt}};
};

TEST_F(ShortcutIconSyncTest, ListsTheProgramsShortcutsAndEveryPinnedOne) {
  for (const char* name : {"Quelto.lnk", "quelto - copy.lnk", "other.lnk", "quelto.txt"}) write_file(desktop() / name, "");
  for (const char* name : {"Browser.LNK", "Uninstall.lnk", "notes.txt"}) write_file(taskbar() / name, "");
  std::vector<fs::path> listed = list_shortcut_files();
  // Within a folder the listing order is the file system's.
  std::ranges::sort(listed);
  // On the desktop only the program's own name counts, in either case, so the copy is left out. On
  // the taskbar other programs' shortcuts are listed too, except Uninstall.lnk; the extension
  // matches in either case.
  EXPECT_EQ(listed, (std::vector<fs::path>{desktop() / "Quelto.lnk", taskbar() / "Browser.LNK"}));
  // The icon comes first, then one path per line, so a change of icon or of the set of shortcuts
  // gives a different text.
  EXPECT_EQ(shortcut_sync_fingerprint("C:\\i.ico,0", {"a.lnk", "b.lnk"}), "C:\\i.ico,0\na.lnk\nb.lnk");
  EXPECT_EQ(shortcut_sync_fingerprint("C:\\i.ico,0", {}), "C:\\i.ico,0");
}

TEST_F(ShortcutIconSyncTest, TheScriptDoublesEveryKindOfSingleQuote) {
  // PowerShell accepts typographic single quotes as string delimiters as well, so an undoubled
  // U+2019 in a path would end the string early.
  const std::string script = shortcut_icon_script("\"C:\\it's\\i.ico\",0", {"C:\\a\u2019b.lnk", "C:\\c.lnk"});
  EXPECT_EQ(script,
            "$ws = New-Object -ComObject WScript.Shell\n"
            "$icon = '\"C:\\it''s\\i.ico\",0'\n"
            "$paths = @(\n"
            "  'C:\\a\u2019\u2019b.lnk',\n"
            "  'C:\\c.lnk'\n"
            ")\n"
            "\n"
            "foreach ($p in $paths) {\n"
            "  if (-not (Test-Path -LiteralPath $p)) { continue }\n"
            "  try {\n"
            "    $s = $ws.CreateShortcut($p)\n"
            "    $t = [string]$s.TargetPath\n"
            "    if (-not $t) { continue }\n"
            "    $name = [IO.Path]::GetFileName($t)\n"
            "    if ($name -ine 'quelto.exe') { continue }\n"
            "    $s.IconLocation = $icon\n"
            "    $s.Save()\n"
            "  } catch {}\n"
            "}\n");
  EXPECT_NE(shortcut_icon_script("x", {"\u2018\u201a\u201b.lnk"}).find("'\u2018\u2018\u201a\u201a\u201b\u201b.lnk'"),
            std::string::npos);
}

TEST_F(ShortcutIconSyncTest, RegistryIconsArePointedOnlyWhereTheProgramRegistered) {
  powershell_exits_with(std::nullopt);
  // The first icon is for the registry, the second for the shortcuts and the marker.
  repoint_shell_icons("reg.ico,0", "lnk.ico,0");
  EXPECT_FALSE(platform::open_key(RegistryRoot::current_user, keys::kProgIdKey));
  EXPECT_FALSE(platform::open_key(RegistryRoot::current_user, keys::kDefaultIcon));
  EXPECT_EQ(read_file(marker()), "lnk.ico,0");  // no shortcuts: nothing to run, and the marker says so

  // These two keys stand for a bound file type and an installed context entry. Without them the
  // call above created nothing.
  ASSERT_TRUE(platform::create_key(RegistryRoot::current_user, keys::kProgIdKey));
  ASSERT_TRUE(platform::create_key(RegistryRoot::current_user, keys::kVerbKey));
  repoint_shell_icons("new.ico,0", "lnk.ico,0");
  EXPECT_EQ(platform::read_text(RegistryRoot::current_user, keys::kDefaultIcon, ""), "new.ico,0");
  EXPECT_EQ(platform::read_text(RegistryRoot::current_user, keys::kVerbKey, "Icon"), "new.ico,0");
}

TEST_F(ShortcutIconSyncTest, TheMarkerIsWrittenOnlyWhenTheShortcutsWereChanged) {
  write_file(desktop() / "quelto.lnk", "");
  write_file(marker(), "old");
  // Built with the shortcut icon, not the registry one.
  const std::string fingerprint = "lnk.ico,0\n" + (desktop() / "quelto.lnk").string();
  // The successful run comes last, so both failures, no start and exit code 1, begin with the old
  // marker and must leave it.
  for (const auto& [exit_code, expected] : std::vector<std::pair<std::optional<int>, std::string>>{
           {std::nullopt, "old"}, {1, "old"}, {0, fingerprint}}) {
    powershell_exits_with(exit_code);
    repoint_shell_icons("reg.ico,0", "lnk.ico,0");
    EXPECT_EQ(read_file(marker()), expected) << exit_code.value_or(-1);
  }
  // The script is gone afterwards.
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    // The process id in the name keeps scripts of other processes in the shared temporary folder
    // from failing this check.
    EXPECT_FALSE(entry.path().filename().string().starts_with("quelto-set-lnk-icon-" + std::to_string(getpid())));
  }
}

}  // namespace
}  // namespace quelto
