/*
 * Points the icons the Windows shell shows for the program at the current image. The registry
 * values for the file type and the context entry are set directly; shortcuts are collected from a
 * fixed set of folders and changed by a generated PowerShell script. When the script succeeds, or
 * there are no shortcuts, a marker file records the icon and the shortcut list. The desktop is
 * brought in line at the end whether or not the script worked.
 */
#include "registry/shortcut_icon_sync.h"

#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <optional>
#include <system_error>

#include "app_icon/icon_files.h"
#include "app_icon/icon_locations.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "registry/association_keys.h"
#include "registry/desktop_entry.h"
#include "strings/ascii.h"
#include "strings/utf8.h"
#include "util/atomic_write.h"

namespace quelto {
namespace fs = std::filesystem;
namespace {
namespace keys = association_keys;
using platform::RegistryRoot;

// PowerShell gets this long to go through the shortcuts before it is stopped.
constexpr auto kScriptTimeout = std::chrono::minutes(2);

// A folder is an environment variable's value plus the components below it. Components left out of
// the initializer are empty views and are skipped, so entries can differ in depth.
struct ShortcutFolder {
  const char* variable;
  std::array<std::string_view, 7> below;  // path components, empty ones unused
};

constexpr std::array<ShortcutFolder, 7> kShortcutFolders{{
    {"USERPROFILE", {"Desktop"}},
    {"USERPROFILE", {"OneDrive", "Desktop"}},
    {"APPDATA", {"Microsoft", "Windows", "Start Menu", "Programs", "quelto"}},
    {"APPDATA", {"Microsoft", "Internet Explorer", "Quick Launch", "User Pinned", "TaskBar"}},
    {"APPDATA", {"Microsoft", "Internet Explorer", "Quick Launch", "User Pinned", "StartMenu"}},
    {"PUBLIC", {"Desktop"}},
    {"PROGRAMDATA", {"Microsoft", "Windows", "Start Menu", "Programs", "quelto"}},
}};

// Gives nothing when the variable is unset or not valid UTF-8; it doesn't check that the folder
// exists.
std::optional<fs::path> folder_of(const ShortcutFolder& folder) {
  const auto base = platform::env_value(folder.variable);
  if (!base || !is_valid_utf8(*base)) return std::nullopt;
  fs::path path(*base);
  for (const std::string_view part : folder.below) {
    if (!part.empty()) path /= part;
  }
  return path;
}

// Compares the last component without regard to ASCII case, matching the TaskBar and StartMenu
// entries of the table.
bool is_pinned_folder(const fs::path& folder) {
  const std::string last = ascii_lower(folder.filename().string());
  return last == "taskbar" || last == "startmenu";
}

// In ordinary folders only quelto.lnk passes, in whatever case. In pinned folders other names pass
// too, and the script later sorts them out by target. For example, Notes.lnk is kept under TaskBar
// but not on the desktop, and uninstall.lnk in neither.
bool is_kept_shortcut(const fs::path& entry, bool pinned) {
  const std::string extension = entry.extension().string();
  if (!is_valid_utf8(extension) || ascii_lower(extension) != ".lnk") return false;
  const std::string name = ascii_lower(entry.filename().string());
  if (name == "uninstall.lnk") return false;
  return pinned || name == "quelto.lnk";
}

// The apostrophe and the typographic single quotes all end a quoted string in the script's language.
std::string doubled_quotes(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kQuotes{"'", "\u2018", "\u2019", "\u201a", "\u201b"};
  std::string out;
  // Doubling is how PowerShell writes a quote inside a quoted string: O'Brien becomes O''Brien.
  // The typographic quotes take several bytes, so a match moves on by the quote's whole length and
  // other text is copied byte by byte.
  for (std::size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const std::string_view quote : kQuotes) {
      if (text.substr(i).starts_with(quote)) {
        out.append(quote).append(quote);
        i += quote.size();
        matched = true;
        break;
      }
    }
    if (!matched) out.push_back(text[i++]);
  }
  return out;
}

void point_file_type_icon(const std::string& registry_icon) {
  // If the icon key is missing but the ProgID exists, the key is created; if both are missing
  // nothing is written, so changing an icon doesn't register the type.
  const std::string icon_key(keys::kDefaultIcon);
  // A file type the program never registered is left alone.
  if (!platform::open_key(RegistryRoot::current_user, icon_key)) {
    if (!platform::open_key(RegistryRoot::current_user, keys::kProgIdKey)) return;
    if (!platform::create_key(RegistryRoot::current_user, icon_key)) return;
  }
  (void)platform::set_text(RegistryRoot::current_user, icon_key, "", registry_icon);
}

// An entry that isn't installed stays that way: the verb key is only opened, since creating it
// would bring a menu entry into being.
void point_context_entry_icon(const std::string& registry_icon) {
  if (!platform::open_key(RegistryRoot::current_user, keys::kVerbKey)) return;
  (void)platform::set_text(RegistryRoot::current_user, keys::kVerbKey, "Icon", registry_icon);
}

// True when the script ran and reported success.
bool run_shortcut_script(const std::string& shortcut_icon, const std::vector<fs::path>& shortcuts) {
  static TempFileCounter counter;
  std::error_code error;
  // The process id in the name keeps two running instances from overwriting each other's script.
  const fs::path script = fs::temp_directory_path(error) / fmt::format("quelto-set-lnk-icon-{}.ps1", getpid());
  if (error) return false;
  // The leading bytes are the UTF-8 byte order mark. Windows PowerShell reads a script without it
  // in the system's code page, which would garble paths with non-ASCII letters.
  if (!write_file_atomically(script, "\xEF\xBB\xBF" + shortcut_icon_script(shortcut_icon, shortcuts), counter)) {
    return false;
  }
  const std::string argv[] = {"powershell", "-NoProfile", "-STA", "-NonInteractive", "-ExecutionPolicy",
                              "Bypass",     "-File",      script.string()};
  const auto run = platform::run_and_capture(argv, kScriptTimeout);
  // The script is removed before the result is looked at, so a timeout or a failed run doesn't
  // leave it behind.
  fs::remove(script, error);
  return run && !run->timed_out && run->exit_code == 0;
}

}  // namespace

// The error_code forms keep a missing or unreadable folder from throwing: its listing ends and the
// next folder is tried. Shortcuts found before an error are kept.
std::vector<fs::path> list_shortcut_files() {
  std::vector<fs::path> shortcuts;
  for (const ShortcutFolder& folder : kShortcutFolders) {
    const auto path = folder_of(folder);
    std::error_code error;
    if (!path || !fs::is_directory(*path, error)) continue;
    const bool pinned = is_pinned_folder(*path);
    fs::directory_iterator it(*path, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
      if (is_kept_shortcut(it->path(), pinned)) shortcuts.push_back(it->path());
    }
  }
  return shortcuts;
}

// The icon comes first, then one line for each shortcut, so a changed icon, a new or vanished
// shortcut or another order gives a different text.
std::string shortcut_sync_fingerprint(std::string_view shortcut_icon, const std::vector<fs::path>& shortcuts) {
  std::string text(shortcut_icon);
  for (const fs::path& shortcut : shortcuts) text += "\n" + shortcut.string();
  return text;
}

fs::path shortcut_sync_marker_path() { return icon_folder() / "_shortcut_sync.marker"; }

void write_shortcut_sync_marker(std::string_view shortcut_icon, const std::vector<fs::path>& shortcuts) {
  static TempFileCounter counter;
  (void)write_file_atomically(shortcut_sync_marker_path(), shortcut_sync_fingerprint(shortcut_icon, shortcuts), counter);
}

// The script checks each shortcut again when it runs: a path that has vanished is skipped, and so
// is a target whose file name isn't quelto.exe in any case. -LiteralPath keeps brackets in a path
// from acting as wildcards, and the try block lets the loop go on after a shortcut that fails.
std::string shortcut_icon_script(std::string_view shortcut_icon, const std::vector<fs::path>& shortcuts) {
  std::string script = "$ws = New-Object -ComObject WScript.Shell\n";
  script += "$icon = '" + doubled_quotes(shortcut_icon) + "'\n";
  script += "$paths = @(\n";
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    // The last path gets no comma, because PowerShell rejects a list that ends in one.
    script += "  '" + doubled_quotes(shortcuts[i].string()) + "'" + (i + 1 < shortcuts.size() ? "," : "") + "\n";
  }
  script +=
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
      "}\n";
  return script;
}

// The icon comes in two forms, one for registry values and one for shortcut files, and they
// mustn't be swapped.
void repoint_shell_icons(const std::string& registry_icon, const std::string& shortcut_icon) {
  point_file_type_icon(registry_icon);
  point_context_entry_icon(registry_icon);
  const std::vector<fs::path> shortcuts = list_shortcut_files();
  // The marker is written only when there was nothing to change or the script reported success, so
  // after a failed run the old marker doesn't claim the new icon.
  if (shortcuts.empty() || run_shortcut_script(shortcut_icon, shortcuts)) {
    write_shortcut_sync_marker(shortcut_icon, shortcuts);
  }
  announce_association_change();
}

void sync_shortcut_icons() { repoint_shell_icons(registry_icon_location(), shortcut_icon_location()); }

}  // namespace quelto
