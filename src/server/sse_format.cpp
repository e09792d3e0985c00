#include "server/sse_format.h"

namespace quelto {

std::string sse_event(std::string_view text) {
  // CR LF, a lone CR and a lone LF each end a line on the wire, so each starts a new "data: " line here.
  std::string event;
  while (true) {
    auto end = text.find_first_of("\r\n");
    event.append("data: ").append(text.substr(0, end)).append("\n");
    if (end == std::string_view::npos) break;
    bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  event.append("\n");
  return event;
}

}  // namespace quelto
