#include "tab_render/render_log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace quelto {

void write_render_line(std::FILE* stream, std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // One write per line, so lines of renders running at once do not interleave.
  fmt::print(stream, "[{:%H:%M:%S}{}\n", local, text);
  std::fflush(stream);
}

}  // namespace quelto
