/*
 * Mirrors the registry's association state into the files a Linux desktop reads. One entry point
 * asks whether .md is bound and whether the context entry is installed, finds the two XDG folders,
 * then writes or removes the desktop entry with its icon and edits mimeapps.list. Since it takes
 * no arguments and reads the state itself, it must be called after the registry change it is to
 * reflect. File failures are swallowed, so callers get no sign of them.
 */
#include "registry/desktop_entry.h"

#include <optional>
#include <system_error>

#include "app_icon/builtin_icon.h"
#include "app_icon/icon_files.h"
#include "config/paths.h"
#include "i18n/i18n.h"
#include "platform/environment.h"
#include "platform/fake_journal.h"
#include "platform/process.h"
#include "registry/association_state.h"
#include "registry/mimeapps_list.h"
#include "util/atomic_write.h"
#include "util/file_read.h"

namespace quelto {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kDesktopId = "quelto.desktop";
constexpr std::string_view kMarkdownType = "text/markdown";

// An unset, empty or relative variable falls back to the folder below HOME. The fake platform
// stops before that fallback, so a test that sets no variable can't touch the real home.
std::optional<fs::path> home_folder(const char* variable, const char* fallback_below_home) {
  if (auto chosen = platform::env_value(variable); chosen && fs::path(*chosen).is_absolute()) return fs::path(*chosen);
  if (platform::platform_kind() == platform::PlatformKind::fake) return std::nullopt;
  const auto home = platform::env_value("HOME");
  if (!home || home->empty()) return std::nullopt;
  return fs::path(*home) / fallback_below_home;
}

// Both folders or nothing: with one of them unknown, neither the entry nor the defaults list is
// touched.
std::optional<DesktopHomes> desktop_homes() {
  auto data = home_folder("XDG_DATA_HOME", ".local/share");
  auto config = home_folder("XDG_CONFIG_HOME", ".config");
  if (!data || !config) return std::nullopt;
  return DesktopHomes{std::move(*data), std::move(*config)};
}

// One argument of Exec: quoted, with the quoting's own escapes, then the value's escapes.
std::string exec_argument(const std::string& text) {
  // The two passes must run in this order, since the second also doubles the backslashes the first
  // one added. A "$" becomes "\$" and then "\\$"; a single backslash ends up as four; "50%"
  // becomes "50%%", so it isn't taken for a field code.
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else {
      value += c;
    }
  }
  return value;
}

// Line breaks would end the value early.
std::string single_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

fs::path themed_icon_path(const DesktopHomes& homes) { return homes.data / "icons/hicolor/256x256/apps/quelto.png"; }

void write_entry(const DesktopHomes& homes) {
  static TempFileCounter counter;
  // A bare name is looked up in the icon theme, where the built-in image is put below; a custom
  // image is named by its absolute path instead and needs no copy.
  std::string icon = "quelto";
  if (has_custom_app_icon()) {
    icon = fs::absolute(custom_icon_png_path()).string();
  } else {
    (void)write_file_atomically(themed_icon_path(homes), builtin_icon_png(), counter);
  }
  (void)write_file_atomically(homes.data / "applications" / kDesktopId,
                              desktop_entry_text(platform::own_exe_path(), icon), counter);
}

// The error_code overloads keep a file that is already gone, or can't be removed, from throwing.
void remove_entry(const DesktopHomes& homes) {
  std::error_code error;
  fs::remove(homes.data / "applications" / kDesktopId, error);
  fs::remove(themed_icon_path(homes), error);
}

void set_markdown_default(const DesktopHomes& homes, bool lead) {
  static TempFileCounter counter;
  const fs::path list = homes.config / "mimeapps.list";
  const auto old_text = read_whole_file(list);
  // A missing file counts as empty text, but a file that exists and can't be read ends the step,
  // because writing would replace the user's other defaults with one line.
  if (!old_text && old_text.error() != std::errc::no_such_file_or_directory) return;  // never clobber
  const std::string current = old_text.value_or("");
  const std::string updated = with_default_application(current, kMarkdownType, kDesktopId, lead);
  if (updated != current && !(current.empty() && updated.empty())) (void)write_file_atomically(list, updated, counter);
}

}  // namespace

// " %f" is added outside the quoted argument, as exec_argument would double its percent sign and
// the file manager would no longer put the file there.
std::string desktop_entry_text(const fs::path& exe, const std::string& icon) {
  return "[Desktop Entry]\nType=Application\nName=quelto\nComment=" +
         single_line(tr_plain("native.openWithQuelto")) + "\nExec=" + exec_argument(exe.string()) +
         " %f\nIcon=" + single_line(icon) + "\nMimeType=text/markdown;\nTerminal=false\nCategories=Office;Viewer;\n" +
         "StartupWMClass=quelto\n";
}

void announce_association_change() {
  const bool bound = is_md_bound();
  // The entry outlives an unbind while the context entry is installed, but the place in
  // mimeapps.list depends on the binding alone.
  const bool wanted = bound || context_menu_installed();
  const auto homes = desktop_homes();
  if (platform::platform_kind() == platform::PlatformKind::fake) {
    platform::journal("desktop", "association_changed", {{"bound", bound}, {"entry", wanted}, {"applied", homes.has_value()}});
  }
  if (!homes) return;
  if (wanted) {
    write_entry(*homes);
  } else {
    remove_entry(*homes);
  }
  set_markdown_default(*homes, bound);
}

}  // namespace quelto
