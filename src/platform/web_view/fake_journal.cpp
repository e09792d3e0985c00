/*
 * Adds each JSON entry as a line at the end of the file the environment names, opening and closing
 * that file at every call.
 */
#include "platform/web_view/fake_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/environment.h"
#include "util/fd_write.h"

namespace quelto::platform {

void append_journal(const nlohmann::ordered_json& entry) {
  const auto path = env_value("QUELTO_PLATFORM_JOURNAL");
  if (!path || path->empty()) return;
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Indent -1 keeps the object on one line; invalid UTF-8 is replaced, where the default handler
  // would throw.
  std::string line = entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  line += '\n';
  (void)write_all(fd, line);
  ::close(fd);
}

}  // namespace quelto::platform
