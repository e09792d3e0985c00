#include "shell/open_external.h"

#include <fmt/format.h>

#include "platform/shell.h"

namespace quelto {

void open_external(std::string_view url) {
  if (url.starts_with("http://") || url.starts_with("https://") || url.starts_with("mailto:")) {
    (void)platform::shell_open(url);
    return;
  }
  fmt::print(stderr, "[IPC] 外部链接仅允许 http/https/mailto，已忽略: {}\n", url);
}

}  // namespace quelto
