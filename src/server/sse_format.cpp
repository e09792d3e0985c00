#include "server/sse_format.h"

namespace quelto {

std::string sse_event(std::string_view text) {
  std::string event;
  while (true) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    event.append("data: ").append(line).append("\n");
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  event.append("\n");
  return event;
}

}  // namespace quelto
