/*
 * Builds one compact JSON object for each call and appends it to the journal file, opening and
 * closing the file each time.
 */
#include "platform/fake_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/environment.h"
#include "util/fd_write.h"

namespace quelto::platform {

void journal(std::string_view service, std::string_view call, const nlohmann::ordered_json& details) {
  const auto path = env_value("QUELTO_PLATFORM_JOURNAL");
  if (!path || path->empty()) return;
  nlohmann::ordered_json line = {{"service", service}, {"call", call}};
  if (details.is_object()) line.update(details);
  // Invalid UTF-8 is replaced, because the default handling would throw; line breaks inside texts
  // are escaped.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)write_all(fd, text);
  ::close(fd);
}

}  // namespace quelto::platform
