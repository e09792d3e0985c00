#pragma once
// Who this process runs as, in the terms the registry writers ask about.
//
// Linux has no integrity levels and no packaged apps: the process is always at medium integrity and
// never a packaged app. Tests change the answers with QUELTO_FAKE_INTEGRITY_RID (a number, "0x" for
// hexadecimal; a text that is not a number makes the level unreadable) and QUELTO_FAKE_PACKAGED=1.
#include <cstdint>
#include <optional>

namespace quelto::platform {

inline constexpr std::uint32_t kMediumIntegrityRid = 0x2000;

// The integrity level's RID, or nothing when it cannot be read.
std::optional<std::uint32_t> process_integrity_rid();

// True when the process runs with a packaged app's identity.
bool is_packaged_app();

}  // namespace quelto::platform
