#include "util/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/huge_pages.h"
#include "util/unique_fd.h"

namespace quelto {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

class FileReadCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file read"; }
  std::string message(int value) const override {
    switch (static_cast<FileReadError>(value)) {
      case FileReadError::not_regular_file: return "not a regular file";
      case FileReadError::too_large: return "file too large to read";
    }
    return "file read error";
  }
};

// Up to `cap` bytes of the regular file at `path`, and whether it held more; with `whole`, a file
// whose size is already over the cap is not read at all. The open never waits: a FIFO without a
// writer would otherwise hold the thread until one comes.
std::expected<std::string, std::error_code> read_up_to(const std::filesystem::path& path, std::size_t cap, bool whole,
                                                       FinalLink final_link, bool& more) {
  const int no_follow = final_link == FinalLink::refuse ? O_NOFOLLOW : 0;
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_follow));
  if (file.get() < 0) return std::unexpected(last_error());
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(last_error());
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(info.st_mode)) return std::unexpected(make_error_code(FileReadError::not_regular_file));
  const auto hinted = static_cast<std::size_t>(info.st_size);
  if (whole && hinted > cap) return std::unexpected(make_error_code(FileReadError::too_large));
  std::string bytes;
  // The size is only a hint: the file may grow or shrink while it is read, and /proc files show 0.
  const std::size_t first_size = std::min(cap, hinted > 0 ? hinted : std::size_t{64 * 1024}) + 1;
  reserve_large(bytes, first_size);
  bytes.resize(first_size);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::min(bytes.size() * 2, cap + 1));
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(last_error());
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
    if (filled > cap) break;
  }
  more = filled > cap;
  bytes.resize(std::min(filled, cap));
  return bytes;
}

}  // namespace

std::error_code make_error_code(FileReadError error) {
  static const FileReadCategory category;
  return {static_cast<int>(error), category};
}

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path, std::size_t limit,
                                                            FinalLink final_link) {
  bool more = false;
  auto bytes = read_up_to(path, limit, true, final_link, more);
  if (bytes && more) return std::unexpected(make_error_code(FileReadError::too_large));
  return bytes;
}

std::expected<std::string, std::error_code> read_file_head(const std::filesystem::path& path, std::size_t count) {
  bool more = false;
  return read_up_to(path, count, false, FinalLink::follow, more);
}

}  // namespace quelto
