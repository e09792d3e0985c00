#pragma once
// SipHash-1-3 over a byte string with a 128-bit key: the keyed hash behind the access token.
#include <cstdint>
#include <string_view>

namespace quelto {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

}  // namespace quelto
