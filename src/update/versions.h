#pragma once
// Version comparisons and the addresses the page offers for a pending update.
#include <string>
#include <string_view>

namespace quelto {

// True when the candidate's major.minor.patch is greater than the current one's. Both are trimmed;
// a missing or unreadable part counts as 0; a fourth part and suffixes are ignored.
bool is_newer_version(std::string_view current, std::string_view candidate);

// Whether the program runs as a packaged store app; never on this platform.
bool is_store_edition();

// "<site>/download/quelto-setup-pro-<version>.exe".
std::string installer_download_url(std::string_view version);

}  // namespace quelto
