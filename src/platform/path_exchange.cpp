/*
 * Swaps two paths with one system call and tells an exchange that is not supported from other
 * failures.
 */
#include "platform/path_exchange.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <system_error>

namespace quelto::platform {

std::expected<void, ExchangeFailure> exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
  // Copied first, since building the result could change errno.
  const int error = errno;
  return std::unexpected(ExchangeFailure{.unsupported = error == EINVAL || error == ENOSYS || error == ENOTSUP,
                                         .text = std::system_category().message(error)});
}

}  // namespace quelto::platform
