/*
 * Parses and compares version texts as three numbers, builds installer names and addresses from a
 * version, and remembers whether the app is packaged.
 */
#include "update/versions.h"

#include <charconv>
#include <fmt/format.h>

#include "platform/identity.h"
#include "services/service_urls.h"
#include "strings/unicode_space.h"

namespace quelto {

namespace {

std::uint64_t version_part(std::string_view part) {
  // from_chars accepts no plus sign itself.
  if (part.starts_with('+')) part.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The whole part must be digits: "31-beta" stops early and counts as 0, so "2.0.31-beta" ranks
  // below "2.0.31".
  return error == std::errc{} && end == part.data() + part.size() ? value : 0;
}

}  // namespace

VersionTriplet parse_version_triplet(std::string_view text) {
  text = trim_unicode(text);
  VersionTriplet parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = text.find('.');
    parts[i] = version_part(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

bool is_newer_version(std::string_view current, std::string_view candidate) {
  // Arrays compare from the first element on, as numbers: 2.0.31 is newer than 2.0.9, and equal
  // triplets give false.
  return parse_version_triplet(candidate) > parse_version_triplet(current);
}

bool is_store_edition() {
  static const bool packaged = platform::is_packaged_app();
  return packaged;
}

std::string installer_file_name(std::string_view version) { return fmt::format("quelto-setup-pro-{}.exe", version); }

std::string installer_download_url(std::string_view version) {
  return fmt::format("{}/download/{}", site_url(), installer_file_name(version));
}

}  // namespace quelto
