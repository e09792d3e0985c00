#pragma once
// Process environment as the platform layer sees it: which implementations run, and the per-user
// folder variables that the folder rules of the configuration read.
#include <optional>
#include <string>

namespace quelto::platform {

enum class PlatformKind { linux_desktop, fake };

// QUELTO_PLATFORM=fake selects the scripted fakes used by tests; anything else the Linux implementations.
PlatformKind platform_kind();

// Sets APPDATA, LOCALAPPDATA and USERPROFILE when they are unset, from $XDG_CONFIG_HOME (else
// ~/.config), $XDG_DATA_HOME (else ~/.local/share) and $HOME, so that the folder rules find the usual
// Linux places. Called once at start, before any thread runs; variables already set are kept.
void init_platform_environment();

// The value of an environment variable, or nothing when it is unset.
std::optional<std::string> env_value(const char* name);

}  // namespace quelto::platform
