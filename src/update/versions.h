#pragma once
// Version comparisons and the host's answers about its installers and edition.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelto {

using VersionTriplet = std::array<std::uint64_t, 3>;

// Major, minor and patch of a trimmed version text split at "."; a part that is missing, empty, not
// an unsigned decimal number (a leading "+" allowed) or beyond 64 bits counts as 0; a fourth part
// and beyond are ignored.
VersionTriplet parse_version_triplet(std::string_view text);

// True when the candidate's triplet is greater than the current one's.
bool is_newer_version(std::string_view current, std::string_view candidate);

// Whether the program runs as a packaged store app, as the platform layer answers; asked once.
bool is_store_edition();

// "quelto-setup-pro-<version>.exe".
std::string installer_file_name(std::string_view version);

// "<site>/download/quelto-setup-pro-<version>.exe".
std::string installer_download_url(std::string_view version);

}  // namespace quelto
