/*
 * Answers environment lookups and fills in the per-user folder variables that are unset. The
 * folder values come from the XDG variables first, then from the home folder, which itself falls
 * back from HOME to the user database.
 */
#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace quelto::platform {
namespace {

std::optional<std::string> home_folder() {
  if (auto home = env_value("HOME"); home && !home->empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return std::string(entry->pw_dir);
  }
  return std::nullopt;
}

// An XDG base folder: the variable when it names something, else the given place under the home folder.
std::optional<std::string> xdg_folder(const char* variable, std::string_view under_home) {
  // An empty variable is treated like an unset one. With HOME=/home/a, ".config" gives
  // "/home/a/.config".
  if (auto value = env_value(variable); value && !value->empty()) return value;
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home + "/" + std::string(under_home);
}

// A variable set to an empty text counts as set and is kept; without a value nothing is written.
void set_if_unset(const char* name, const std::optional<std::string>& value) {
  if (value && std::getenv(name) == nullptr) setenv(name, value->c_str(), 0);
}

}  // namespace

PlatformKind platform_kind() {
  const auto chosen = env_value("QUELTO_PLATFORM");
  // An unset variable compares unequal to "fake", so it selects Linux.
  return chosen == "fake" ? PlatformKind::fake : PlatformKind::linux_desktop;
}

void init_platform_environment() {
  set_if_unset("APPDATA", xdg_folder("XDG_CONFIG_HOME", ".config"));
  set_if_unset("LOCALAPPDATA", xdg_folder("XDG_DATA_HOME", ".local/share"));
  set_if_unset("USERPROFILE", home_folder());
}

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace quelto::platform
