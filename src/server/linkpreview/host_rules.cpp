/*
 * Decides whether a host name or an address is off limits for previews. A host is first
 * normalised, because the name check and the address parser compare and parse it as given.
 * parse_ip_host then recognises hosts that are addresses in themselves and returns nothing for
 * ordinary names, which the caller has to resolve. Every address, literal or resolved, can then go
 * to is_blocked_address, which applies the IPv4 table also to IPv4 addresses carried inside IPv6.
 */
#include "server/linkpreview/host_rules.h"

#include <arpa/inet.h>

#include <charconv>
#include <vector>

#include "strings/unicode_case.h"

namespace quelto {

namespace {

// Writes the highest byte first, so 0x7F000001 becomes 127, 0, 0, 1. The other twelve bytes stay
// zero, which equality relies on.
IpAddress ipv4(std::uint32_t value) {
  IpAddress address;
  for (int i = 0; i < 4; ++i) address.bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return address;
}

// One part of a URL Standard IPv4 host: "0x" hexadecimal, a leading "0" octal, else decimal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
    // A bare "0x" counts as zero, as in the URL Standard.
    if (part.empty()) return 0;
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, base);
  // The whole part must be digits of its base: "12a" fails, and so does "08", since 8 is no octal
  // digit. A value beyond 64 bits fails too. This is also what turns ordinary host names away.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::optional<IpAddress> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // One trailing dot is allowed. An empty host keeps its single empty part, which ipv4_number
  // rejects.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills all bytes the earlier parts leave. "127.1" has two parts, so its last may
  // be anything below 2^24, and the sum 127 << 24 plus 1 is 127.0.0.1.
  const std::uint64_t last_limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= last_limit) return std::nullopt;
  std::uint64_t value = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) value += numbers[i] << (8 * (3 - i));
  return ipv4(static_cast<std::uint32_t>(value));
}

bool in_v4(const IpAddress& a, std::uint8_t b0, std::uint8_t b1, int prefix) {
  const std::uint32_t value = (std::uint32_t{a.bytes[0]} << 24) | (std::uint32_t{a.bytes[1]} << 16) |
                              (std::uint32_t{a.bytes[2]} << 8) | a.bytes[3];
  const std::uint32_t network = (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16);
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined.
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (value & mask) == network;
}

bool is_blocked_v4(const IpAddress& a) {
  return in_v4(a, 0, 0, 8) ||         // "this network", 0.0.0.0 included
         in_v4(a, 10, 0, 8) ||        // private
         in_v4(a, 100, 64, 10) ||     // carrier-grade NAT
         in_v4(a, 127, 0, 8) ||       // loopback
         in_v4(a, 169, 254, 16) ||    // link-local
         in_v4(a, 172, 16, 12) ||     // private
         in_v4(a, 192, 0, 24) ||      // protocol assignments
         in_v4(a, 192, 168, 16) ||    // private
         in_v4(a, 198, 18, 15) ||     // benchmarking
         in_v4(a, 224, 0, 3);         // multicast, reserved and broadcast
}

// Four bytes are read from the offset, so it may be at most 12. The result keeps v6 false and can
// go straight to the IPv4 table.
IpAddress embedded_v4(const IpAddress& a, int offset) {
  IpAddress v4;
  for (int i = 0; i < 4; ++i) v4.bytes[i] = a.bytes[offset + i];
  return v4;
}

bool starts_with_bytes(const IpAddress& a, std::initializer_list<std::uint8_t> prefix) {
  int i = 0;
  for (std::uint8_t byte : prefix) {
    if (a.bytes[i++] != byte) return false;
  }
  return true;
}

bool is_blocked_v6(const IpAddress& a) {
  const bool first_ten_zero = starts_with_bytes(a, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  if (first_ten_zero && a.bytes[10] == 0xFF && a.bytes[11] == 0xFF) return is_blocked_v4(embedded_v4(a, 12));
  if (first_ten_zero && a.bytes[10] == 0 && a.bytes[11] == 0) return true;  // ::, ::1 and IPv4-compatible
  if (starts_with_bytes(a, {0x00, 0x64, 0xFF, 0x9B})) return is_blocked_v4(embedded_v4(a, 12));  // NAT64
  // Here the IPv4 address follows the two prefix bytes directly: 2002:7f00:1:: carries 127.0.0.1.
  if (starts_with_bytes(a, {0x20, 0x02})) return is_blocked_v4(embedded_v4(a, 2));               // 6to4
  // The masks keep only the prefix bits: the first accepts both FC and FD, the second everything
  // from FE80 to FEBF.
  return (a.bytes[0] & 0xFE) == 0xFC ||                         // unique local
         (a.bytes[0] == 0xFE && (a.bytes[1] & 0xC0) == 0x80) ||  // link-local
         (a.bytes[0] == 0xFE && (a.bytes[1] & 0xC0) == 0xC0) ||  // site-local
         a.bytes[0] == 0xFF;                                     // multicast
}

}  // namespace

// inet_ntop reads four or sixteen bytes depending on the family, which is why IPv4 has to sit at
// the front of the array.
std::string IpAddress::text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), buffer, sizeof buffer);
  return buffer;
}

// "[::1]" becomes "::1" and "Example.COM." becomes "example.com". Without this a trailing dot or a
// capital letter would slip past the suffix comparisons.
std::string normalize_preview_host(std::string_view host) {
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return unicode_lower(host);
}

bool is_blocked_host_name(std::string_view host) {
  // The suffixes include their dot, so "mylocalhost" is not taken for "localhost".
  return host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local") ||
         host.ends_with(".internal");
}

std::optional<IpAddress> parse_ip_host(std::string_view host) {
  // The host carries no port here, so a colon can only mean IPv6.
  if (host.find(':') != std::string_view::npos) {
    IpAddress address{.v6 = true};
    const std::string text(host.substr(0, host.find('%')));  // a zone does not change the address
    if (inet_pton(AF_INET6, text.c_str(), address.bytes.data()) != 1) return std::nullopt;
    return address;
  }
  return parse_ipv4(host);
}

bool is_blocked_address(const IpAddress& address) {
  return address.v6 ? is_blocked_v6(address) : is_blocked_v4(address);
}

}  // namespace quelto
