#include "update/versions.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <fmt/format.h>

#include "services/service_urls.h"
#include "strings/unicode_space.h"

namespace quelto {

namespace {

using Triplet = std::array<std::uint64_t, 3>;

Triplet version_triplet(std::string_view text) {
  text = trim_unicode(text);
  Triplet parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error == std::errc{} && end == part.data() + part.size()) parts[i] = value;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

bool is_newer_version(std::string_view current, std::string_view candidate) {
  return version_triplet(candidate) > version_triplet(current);
}

bool is_store_edition() { return false; }

std::string installer_download_url(std::string_view version) {
  return fmt::format("{}/download/quelto-setup-pro-{}.exe", site_url(), version);
}

}  // namespace quelto
