#include "util/atomic_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "util/fd_write.h"
#include "util/unix_time.h"

namespace quelto {
namespace {

// The file a state-file path stands for: a symbolic link (or a chain of them) is followed to the file
// it names, so the replacement goes there and the user's link stays a link.
std::filesystem::path link_destination(std::filesystem::path path) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

struct TempName {
  std::string_view target;  // the file name it stands in for
  pid_t owner = 0;          // the process that wrote it
};

// What a temporary name "<target>.tmp.<pid>.<n>" tells, when the name has that form.
std::optional<TempName> read_temp_name(std::string_view name) {
  const auto marker = name.rfind(".tmp.");
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  std::string_view rest = name.substr(marker + 5);
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) return std::nullopt;
  const std::string_view counter = rest.substr(dot + 1);
  if (counter.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + dot, pid);
  if (error != std::errc() || end != rest.data() + dot || pid <= 0) return std::nullopt;
  return TempName{.target = name.substr(0, marker), .owner = pid};
}

bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// True once per document and run: the documents this process has saved so far.
bool first_save_in_run(const std::filesystem::path& document) {
  static std::mutex mutex;
  static auto* saved = new std::unordered_set<std::string>;  // never destroyed: saves may run at exit
  const std::lock_guard lock(mutex);
  return saved->insert(document.native()).second;
}

// Deletes the temporary files in `folder` whose writer is gone and whose target `wanted` accepts.
template <class Wanted>
void remove_stale_temp_files_where(const std::filesystem::path& folder, Wanted wanted) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().native();
    const auto temp = read_temp_name(name);
    if (temp && wanted(temp->target) && process_is_gone(temp->owner) && entry->is_regular_file(error))
      ::unlink(entry->path().c_str());
  }
}

// A file that does not exist is not read-only: its folder decides whether it can be made.
bool is_read_only_file(const std::filesystem::path& path) {
  struct stat existing{};
  if (::stat(path.c_str(), &existing) != 0) return false;
  // The superuser passes the access check whatever the bits say, so the bits are read as well.
  if ((existing.st_mode & 0222) == 0) return true;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EPERM || errno == EROFS;
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view contents, TempFileCounter& counter,
                                                       unsigned mode, TargetLink link) {
  const std::filesystem::path destination = link == TargetLink::follow ? link_destination(target) : target;
  if (const auto folder = destination.parent_path(); !folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  std::filesystem::path temporary = destination;
  temporary += fmt::format(".tmp.{}.{}", ::getpid(), counter.take());

  auto result = write_durable_file(temporary, contents, mode, ExistingEntry::replace);
  if (result && ::rename(temporary.c_str(), destination.c_str()) != 0) result = std::unexpected(last_os_error());
  // unlink, not remove: a folder that happens to carry the temporary name is not ours to delete.
  if (!result) ::unlink(temporary.c_str());
  return result;
}

std::expected<void, std::string> replace_document(const std::filesystem::path& target, std::string_view contents,
                                                  TempFileCounter& counter) {
  if (is_read_only_file(target)) return std::unexpected(std::string(kReadOnlyDocument));
  // A save killed before its rename left its temporary copy of the whole document beside it; the
  // document's first save in this run takes those away. Only the first: finding them lists the whole
  // folder, which takes a tenth of a second in a folder of 100,000 files, and after it only a killed
  // run leaves new ones.
  const std::filesystem::path destination = link_destination(target);
  if (first_save_in_run(destination)) {
    remove_stale_temp_files_where(destination.parent_path().empty() ? "." : destination.parent_path(),
                                  [name = destination.filename().native()](std::string_view temp_target) {
                                    return temp_target == name;
                                  });
  }
  struct stat existing{};
  const unsigned mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0666;
  return write_file_atomically(target, contents, counter, mode);
}

void remove_stale_temp_files(const std::filesystem::path& folder) {
  remove_stale_temp_files_where(folder, [](std::string_view) { return true; });
}

std::expected<void, std::string> keep_corrupt_copy(const std::filesystem::path& state_file, std::string_view content) {
  static TempFileCounter corrupt_copies;
  std::filesystem::path aside = state_file;
  aside += fmt::format(".corrupt-{}", now_unix_secs());
  return write_file_atomically(aside, content, corrupt_copies, 0666, TargetLink::replace);
}

}  // namespace quelto
