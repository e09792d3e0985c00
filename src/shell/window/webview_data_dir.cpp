/*
 * Chooses this process's browser profile folder by claiming a named mutex. The choice clears
 * leftover temporary folders, then tries the slots in order and maps the first mutex it creates to
 * a folder. The mutex and process checks come in as functions, and cached_webview_data_dir
 * supplies the platform's own.
 */
#include "shell/window/webview_data_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <mutex>
#include <system_error>

#include "platform/environment.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTempPrefix = "temp-";

// The process a temp- folder belongs to; nothing when the name carries no process id.
std::optional<long> temp_folder_owner(std::string_view name) {
  // The caller has already checked the prefix, which remove_prefix relies on.
  name.remove_prefix(kTempPrefix.size());
  long pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // The whole rest must be a positive number: "temp-123" gives 123, while "temp-", "temp-12x" and
  // "temp-0" give nothing.
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

// A running process still uses its temporary profile: only those of ended processes go.
void remove_dead_temp_folders(const fs::path& base, const ProcessAlive& alive) {
  std::error_code error;
  for (fs::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(kTempPrefix)) continue;
    const auto owner = temp_folder_owner(name);
    // Only a running owner keeps a folder; one whose name carries no process id is removed too.
    if (owner && alive(*owner)) continue;
    // A separate error code, so that a folder that cannot be removed does not end the loop.
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
  }
}

}  // namespace

fs::path webview_base_dir() {
  using platform::env_value;
  fs::path base = ".";
  if (auto local = env_value("LOCALAPPDATA"); local && !local->empty()) {
    base = *local;
  } else if (auto roaming = env_value("APPDATA")) {
    base = *roaming;
  } else if (auto profile = env_value("USERPROFILE")) {
    base = *profile;
  }
  return base / "quelto" / "WebView2";
}

fs::path webview_user_data_dir(const SlotMutex& create_mutex, const ProcessAlive& alive) {
  const fs::path base = webview_base_dir();
  remove_dead_temp_folders(base, alive);
  for (int slot = 1; slot <= kWebViewSlots; ++slot) {
    const auto created = create_mutex("Local\\quelto-inst-" + std::to_string(slot));
    // A mutex that could not be created counts as a taken slot, so eight failures also lead to the
    // temporary folder.
    if (!created || !*created) continue;
    return slot == 1 ? base : base / "instances" / std::to_string(slot);
  }
  return base / (std::string(kTempPrefix) + std::to_string(getpid()));
}

fs::path cached_webview_data_dir() {
  static std::once_flag once;
  static fs::path chosen;
  // Choosing again would find this process's own mutex already existing and move on to another
  // folder.
  std::call_once(once, [] {
    chosen = webview_user_data_dir(
        [](std::string_view name) -> std::expected<bool, std::string> {
          auto created = platform::create_named_mutex(name);
          if (!created) return std::unexpected(created.error());
          return *created == platform::MutexCreation::created;
        },
        [](long pid) { return platform::pid_alive(pid); });
  });
  return chosen;
}

bool devtools_enabled() {
  const auto value = platform::env_value("QUELTO_DEVTOOLS");
  if (!value) return false;
  if (*value == "1") return true;
  // The length is tested first because this form of std::equal reads as many characters of "true"
  // as the value has.
  return value->size() == 4 && std::equal(value->begin(), value->end(), "true", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace quelto
