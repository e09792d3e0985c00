/*
 * Has OpenSSL compute the keyed digest and passes only the bytes it reports as written, 32 of the
 * larger buffer, to lower_hex, giving 64 characters.
 */
#include "crypto/hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "crypto/lower_hex.h"

namespace quelto {

std::string hmac_sha256_hex(std::string_view key, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest.data(), &length);
  return lower_hex(digest.data(), length);
}

}  // namespace quelto
