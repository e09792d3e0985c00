#include "shell/messages/open_external.h"

#include <fmt/format.h>

#include "platform/shell.h"
#include "strings/ascii.h"

namespace quelto {

bool is_external_address(std::string_view url) {
  return ascii_istarts_with(url, "http://") || ascii_istarts_with(url, "https://") || ascii_istarts_with(url, "mailto:");
}

void open_external(std::string_view url) {
  if (is_external_address(url)) {
    (void)platform::shell_open(url);
    return;
  }
  fmt::print(stderr, "[IPC] 外部链接仅允许 http/https/mailto，已忽略: {}\n", url);
}

}  // namespace quelto
