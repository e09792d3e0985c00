#pragma once
// Which hosts and addresses a web preview may reach: never this machine, the local network or any
// address that stands for them. Checked on the host as written, on every address it resolves to,
// and again on every redirect.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four

  std::string text() const;
  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// The host as compared: brackets at both ends and trailing dots removed, lower-cased.
std::string normalize_preview_host(std::string_view host);

// "localhost" and names under ".localhost", ".local" and ".internal".
bool is_blocked_host_name(std::string_view normalized_host);

// The address a host names by itself: IPv4 in every spelling the URL Standard reads (decimal, octal
// and hexadecimal parts, fewer than four parts, one 32-bit number) or an IPv6 literal.
std::optional<IpAddress> parse_ip_host(std::string_view normalized_host);

// Unspecified, loopback, private, CGNAT, link-local, multicast, broadcast and reserved addresses,
// and IPv6 forms that carry such an IPv4 address (mapped, compatible, NAT64).
bool is_blocked_address(const IpAddress& address);

}  // namespace quelto
