/*
 * Names, finds, writes and deletes the icon files in the config file's folder. A shell icon's
 * number is the time of its writing in milliseconds, so the greatest number marks the newest as
 * long as the clock moves forward. shell_icon_number decides which names belong to the set, for
 * latest_shell_icon and remove_shell_icons alike. The folder is listed anew on each call, with no
 * state kept about the icons found.
 */
#include "app_icon/icon_files.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <system_error>

#include "config/paths.h"
#include "util/atomic_write.h"

namespace quelto {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kShellIconPrefix = "shell_icon_";
constexpr std::string_view kShellIconSuffix = ".ico";

std::uint64_t unix_millis_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before 1970 gives 0; cast as it is, the negative count would become a huge number
  // that outranks later icons.
  return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

// Decimal with an optional leading "+"; 0 for anything else or on overflow.
ShellIconNumber parse_icon_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  ShellIconNumber value = 0;
  constexpr ShellIconNumber kMax = ~ShellIconNumber{0};
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so value * 10 + digit cannot wrap. With a maximum of 255, value
    // 25 and digit 5 pass, as (255 - 5) / 10 = 25, while digit 6 fails, as (255 - 6) / 10 = 24.
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

fs::path icon_folder() {
  const fs::path parent = config_file_path().parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

bool has_custom_app_icon() {
  std::error_code error;
  return fs::is_regular_file(custom_icon_png_path(), error);
}

// A fitting name with an unreadable number still belongs to the set: "shell_icon_x.ico" gives 0
// and not nothing, so remove_shell_icons deletes it too.
std::optional<ShellIconNumber> shell_icon_number(std::string_view file_name) {
  if (file_name.size() < kShellIconPrefix.size() + kShellIconSuffix.size() || !file_name.starts_with(kShellIconPrefix) ||
      !file_name.ends_with(kShellIconSuffix)) {
    return std::nullopt;
  }
  file_name.remove_prefix(kShellIconPrefix.size());
  file_name.remove_suffix(kShellIconSuffix.size());
  return parse_icon_number(file_name);
}

std::optional<fs::path> latest_shell_icon() {
  std::error_code error;
  fs::directory_iterator entries(icon_folder(), error);
  if (error) return std::nullopt;
  std::optional<fs::path> newest;
  ShellIconNumber newest_number = 0;
  for (const fs::directory_entry& entry : entries) {
    const auto number = shell_icon_number(entry.path().filename().string());
    if (!number || !entry.is_regular_file(error)) continue;
    // Without the test for an empty `newest`, a file numbered 0 would not be found when it is the
    // only one.
    if (!newest || *number > newest_number) {
      newest = entry.path();
      newest_number = *number;
    }
  }
  return newest;
}

void remove_shell_icons(const std::optional<fs::path>& keep) {
  std::error_code error;
  fs::directory_iterator entries(icon_folder(), error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    // Compared as path text, without asking the file system: `keep` must be formed from
    // icon_folder(), as add_shell_icon's result is, or the file meant to stay is deleted as well.
    if (!shell_icon_number(entry.path().filename().string()) || (keep && entry.path() == *keep)) continue;
    fs::remove(entry.path(), error);
  }
}

std::expected<fs::path, std::string> add_shell_icon(std::string_view ico_bytes) {
  static TempFileCounter counter;
  const fs::path target = icon_folder() / fmt::format("{}{}{}", kShellIconPrefix, unix_millis_now(), kShellIconSuffix);
  if (auto written = write_file_atomically(target, ico_bytes, counter); !written) {
    return std::unexpected("write shell ico: " + written.error());
  }
  return target;
}

std::expected<fs::path, std::string> write_shell_icon(std::string_view ico_bytes) {
  auto written = add_shell_icon(ico_bytes);
  if (written) remove_shell_icons(*written);
  return written;
}

void remove_custom_app_icon() {
  std::error_code error;
  // Once the PNG is gone, repair_shell_icon has nothing to rebuild a shell icon from.
  fs::remove(custom_icon_png_path(), error);
  fs::remove(icon_folder() / "app_icon.ico", error);
  remove_shell_icons();
}

}  // namespace quelto
