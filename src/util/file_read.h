#pragma once
// Reading files we are pointed at: documents, the files beside them, state files. Only regular files
// (links followed) are read, and only up to a cap: a FIFO would block the reader until someone writes
// to it, and a device such as /dev/zero never ends.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

namespace quelto {

// The most any whole-file read takes in.
inline constexpr std::size_t kReadLimit = std::size_t{64} << 20;

enum class FileReadError {
  not_regular_file = 1,  // a FIFO, socket or device
  too_large,             // more bytes than the caller's cap
};

std::error_code make_error_code(FileReadError error);

// Whether a link as the path's last part is followed; a sandbox that checked the path refuses one,
// so that a link swapped in after the check leads nowhere (the read fails with ELOOP).
enum class FinalLink { follow, refuse };

// The whole content of a regular file of at most `limit` bytes, or the error:
// std::errc::no_such_file_or_directory when it does not exist, std::errc::is_a_directory for a folder,
// FileReadError for other kinds of file and for a larger file, else the operating system's error.
[[nodiscard]] std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path,
                                                                          std::size_t limit = kReadLimit,
                                                                          FinalLink final_link = FinalLink::follow);

// At most the first `count` bytes of a regular file; errors as above, never too_large.
[[nodiscard]] std::expected<std::string, std::error_code> read_file_head(const std::filesystem::path& path,
                                                                         std::size_t count);

}  // namespace quelto

template <>
struct std::is_error_code_enum<quelto::FileReadError> : std::true_type {};
