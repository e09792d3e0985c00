#include "util/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <fmt/format.h>

#include "util/fd_write.h"

namespace quelto {
namespace {

// Numbers this process's temporary files; the form "<name>.tmp.<pid>.<n>" lets
// remove_stale_temp_files recognise the ones a killed writer left.
std::atomic<std::uint64_t> next_temporary{0};

std::expected<std::filesystem::path, std::string> write_temporary(const std::filesystem::path& folder,
                                                                  std::string_view bytes) {
  const auto path = folder / fmt::format(".new.tmp.{}.{}", ::getpid(), next_temporary.fetch_add(1));
  auto written = write_durable_file(path, bytes, 0666, ExistingEntry::refuse);
  if (!written) return std::unexpected(std::move(written.error()));
  return path;
}

}  // namespace

std::expected<std::filesystem::path, std::string> write_new_file(const std::filesystem::path& folder,
                                                                 std::string_view bytes, const NameForTry& name,
                                                                 unsigned last_try) {
  auto temporary = write_temporary(folder, bytes);
  if (!temporary) return std::unexpected(std::move(temporary.error()));
  for (unsigned n = 0; n <= last_try; ++n) {
    const auto target = folder / name(n);
    // RENAME_NOREPLACE is the exclusive create of a rename: it fails rather than replace an entry.
    if (::renameat2(AT_FDCWD, temporary->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno == EEXIST) continue;
    std::string error = last_os_error();
    ::unlink(temporary->c_str());
    return std::unexpected(std::move(error));
  }
  ::unlink(temporary->c_str());
  return std::unexpected(fmt::format("{} and the {} numbered names after it all exist", name(0), last_try));
}

}  // namespace quelto
