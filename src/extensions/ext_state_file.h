#pragma once
// plugins-state.json, the host's record of every extension, and the one way it changes: a load, a
// change and a save under the process mutex and the lock file plugins-state.json.lock.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "records/ext_state.h"

namespace quelto {

// The state in plugins-state.json; the default state when the file is missing. A file that exists
// but cannot be read or parsed as an object of the state's form reads as its last good copy
// (plugins-state.json.last-good, written beside it with every change, replacing a link found there
// rather than writing through it), and without one as every installed extension turned off.
ExtState load_ext_state();

// A copy of the extension's entry, or the default entry (enabled, nothing else set).
ExtEntry ext_entry_or_default(const ExtState& state, std::string_view id);

// The lock file beside the state file, locked when another instance let go of it within about two
// seconds; nothing when it cannot be opened (the caller goes on without it).
std::optional<platform::LockFile> lock_ext_state();

// Replaces the target whole through a temporary file in its folder (creating the folder); the
// target is never written in place, so a failure leaves it as it was.
[[nodiscard]] std::expected<void, std::string> write_file_atomic(const std::filesystem::path& target,
                                                                 std::string_view bytes);

using ExtStateChange = std::function<void(ExtState&)>;

// Loads the state, applies the change and writes the file, then its last good copy, when the change
// altered it. A file that exists but does not parse is copied aside first and the change applies to
// the state it reads as; one that cannot be read is left alone and the change fails. The error is the
// reason, already logged.
[[nodiscard]] std::expected<void, std::string> update_ext_state(const ExtStateChange& change);

// The entry of that id, inserted with the defaults when the state has none yet.
ExtEntry& ext_entry_for_change(ExtState& state, std::string_view id);

}  // namespace quelto
