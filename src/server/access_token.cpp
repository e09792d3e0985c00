/*
 * Builds the token by hashing the clock, the process id and two keyed hashes, whose keys come from
 * per-thread random state. The second hash takes the first as its input and uses the next key
 * pair, so the two calls must keep their order.
 */
#include "server/access_token.h"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fmt/format.h>
#include <string_view>

#include "crypto/sha256.h"
#include "server/siphash.h"

namespace quelto {

namespace {

__extension__ typedef unsigned __int128 u128;

// The calling thread's random key pair, drawn once; every hasher takes the pair and advances its
// first key, so two hashers of one thread never share a key.
std::array<std::uint64_t, 2> next_hash_keys() {
  thread_local std::array<std::uint64_t, 2> keys = [] {
    std::array<std::uint64_t, 2> drawn{};
    auto* bytes = reinterpret_cast<char*>(drawn.data());
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for, so the loop continues until both keys are
    // filled.
    while (filled < sizeof drawn) {
      ssize_t got = getrandom(bytes + filled, sizeof drawn - filled, 0);
      if (got > 0) filled += static_cast<std::size_t>(got);
    }
    return drawn;
  }();
  // Copied before the increment: the first caller gets the drawn pair, the next one the first key
  // plus one.
  auto taken = keys;
  ++keys[0];
  return taken;
}

// Hashes the raw bytes of the value, so T must have no padding.
template <class T>
std::uint64_t keyed_hash(T value) {
  auto [k0, k1] = next_hash_keys();
  return siphash13(k0, k1, std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

std::string decimal(u128 value) {
  // The loop below would give an empty string for zero.
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

}  // namespace

std::string make_access_token() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  u128 nanos = count > 0 ? static_cast<u128>(count) : 0;
  std::uint64_t h1 = keyed_hash(nanos);
  std::uint64_t h2 = keyed_hash(h1);
  auto pid = static_cast<std::uint32_t>(getpid());
  return sha256_hex(fmt::format("{}|{}|{}|{}", decimal(nanos), pid, h1, h2));
}

}  // namespace quelto
