#pragma once
// SHA-256 digests as the program stores and compares them: lower-case hexadecimal.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quelto {

// The 64-character lower-case hexadecimal SHA-256 digest of the bytes.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

// True for exactly 64 lower-case hexadecimal characters: the only digest an installer is checked with.
[[nodiscard]] bool is_sha256_hex(std::string_view text);

// A digest fed piece by piece, for bodies that arrive or are read in blocks.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void feed(std::string_view piece);
  [[nodiscard]] std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The file's SHA-256, read 64 KiB at a time; the error says why it could not be read.
[[nodiscard]] std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace quelto
