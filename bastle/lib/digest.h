#pragma once
// SHA-256 and HMAC-SHA256 as lower-case hexadecimal, and a digest fed piece by piece.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace bastle {

std::string sha256_hex(std::string_view bytes);

// HMAC-SHA256 of the text with the key's own bytes (a hexadecimal key is not decoded).
std::string hmac_sha256_hex(std::string_view key, std::string_view text);

// True for exactly 64 lower-case hexadecimal characters: the only digest an installer is checked with.
bool is_sha256_hex(std::string_view text);

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void feed(std::string_view piece);
  std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The file's SHA-256, read 64 KiB at a time; the error says why it could not be read.
[[nodiscard]] std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace bastle
