/*
 * Computes SHA-256 digests through OpenSSL, in one call for bytes in memory or through
 * Sha256Stream for data in blocks, and has lower_hex turn them into text. sha256_file_hex is built
 * on the stream: it feeds the file block by block and finishes the digest once reading has ended
 * without a read error.
 */
#include "crypto/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "crypto/lower_hex.h"

namespace quelto {

namespace {

// Versions are recorded on detached threads that may still hash while the process ends; OpenSSL's own
// clean-up at exit would pull its tables from under them. The process ends without it.
[[maybe_unused]] const int kOpenSslWithoutExitCleanup = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return lower_hex(digest.data(), length);
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

struct Sha256Stream::Context {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
  EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr);
}

// Defaulted here and not in the header because unique_ptr can destroy Context only where that type
// is complete.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::feed(std::string_view piece) { EVP_DigestUpdate(context_->md.get(), piece.data(), piece.size()); }

// Ends the digest: the OpenSSL context takes no more data after this, so call it once, after the
// last feed.
std::string Sha256Stream::finish_hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md.get(), digest.data(), &length);
  return lower_hex(digest.data(), length);
}

std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(std::strerror(errno));
  Sha256Stream stream;
  std::string block(64 * 1024, '\0');
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last read comes up short and fails the stream, but its bytes still count, so gcount
    // gives the size: 100 KiB is fed as 65536 and then 36864 bytes.
    stream.feed(std::string_view(block.data(), static_cast<std::size_t>(file.gcount())));
  }
  if (file.bad()) return std::unexpected(std::string("read error"));
  return stream.finish_hex();
}

}  // namespace quelto
