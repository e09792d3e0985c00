#pragma once
// The wire form of server-sent events as the event stream writes them.
#include <string>
#include <string_view>

namespace quelto {

// One event: a "data: " line per line of the text (lines end at CR LF, CR or LF), then a blank line.
std::string sse_event(std::string_view text);

// The keep-alive comment: a single ":" line and the blank line.
inline constexpr std::string_view kSseKeepAlive = ":\n\n";

}  // namespace quelto
