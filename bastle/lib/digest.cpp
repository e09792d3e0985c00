/*
 * Computes SHA-256 and HMAC-SHA-256 with OpenSSL and returns them as lower-case hex. Sha256Stream
 * takes data in pieces through feed() and ends with a single finish_hex(); the string and file
 * hashes are both built on it, while the HMAC is one direct call.
 */
#include "bastle/lib/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstring>
#include <fstream>

namespace bastle {

namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0xa3 becomes "a3".
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

struct Sha256Stream::Context {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
  EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr);
}

// Defined here, where Context is complete, because destroying it through a unique_ptr needs the
// full type.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::feed(std::string_view piece) { EVP_DigestUpdate(context_->md.get(), piece.data(), piece.size()); }

// Finalises the context, so nothing may be fed afterwards. SHA-256 fills 32 bytes of the buffer,
// giving 64 digits.
std::string Sha256Stream::finish_hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md.get(), digest.data(), &length);
  return hex(digest.data(), length);
}

std::string sha256_hex(std::string_view bytes) {
  Sha256Stream stream;
  stream.feed(bytes);
  return stream.finish_hex();
}

std::string hmac_sha256_hex(std::string_view key, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest.data(), &length);
  return hex(digest.data(), length);
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    // Upper-case digits are refused, in line with what hex() writes.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(std::strerror(errno));
  Sha256Stream stream;
  std::string block(64 * 1024, '\0');
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last read is usually short: a 100 KiB file gives 64 KiB, then 36 KiB, and gcount() keeps
    // stale bytes of the block out.
    stream.feed(std::string_view(block.data(), static_cast<std::size_t>(file.gcount())));
  }
  // Reaching the end sets the eof and fail bits in normal use, so only bad() marks a real read
  // error.
  if (file.bad()) return std::unexpected(std::string("read error"));
  return stream.finish_hex();
}

}  // namespace bastle
