#include "text/read_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "debug_log/debug_log.h"
#include "strings/utf8.h"
#include "text/legacy_decode.h"
#include "util/fd_write.h"

namespace quelto {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(last_os_error());
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(last_os_error());
  std::string bytes;
  // The size is only a hint: the file may grow or shrink while it is read.
  bytes.resize(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 64 * 1024);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(last_os_error());
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

std::expected<std::string, std::string> read_text_fallback(const std::filesystem::path& path) {
  return read_text_fallback(path, debug_log);
}

std::expected<std::string, std::string> read_text_fallback(const std::filesystem::path& path, const LogLine& log) {
  log(fmt::format("[DEBUG][encoding] read_text_fallback path={}", path.string()));
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  log(fmt::format("[DEBUG][encoding] file size={} bytes", bytes->size()));
  if (is_valid_utf8(*bytes)) {
    if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
    log(fmt::format("[DEBUG][encoding] decoded as UTF-8, result_len={}", bytes->size()));
    return bytes;
  }
  std::string text = decode_with_gb18030_fallback(*bytes);
  log(fmt::format("[DEBUG][encoding] decoded as GB18030 fallback, result_len={}", text.size()));
  return text;
}

}  // namespace quelto
