#pragma once
// The request line's target as the guards and the router judge it: a path in origin form whose
// segments cannot climb out of a folder, and the query text. Read before any guard decision, so that
// a public prefix cannot be left again by "..".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

struct RequestTarget {
  std::string path;   // begins with "/"; percent escapes kept
  std::string query;  // the text after "?", empty when there is none
};

// Origin form ("/path?query") as sent, or absolute form whose authority names this server as the
// Host header must. Nothing for any other form, and for a path with a segment that is not safe.
std::optional<RequestTarget> read_request_target(std::string_view target, std::uint16_t port);

// A path segment, once percent-decoded, that stays inside its folder: neither "." nor "..", and
// without "/", "\" or NUL. Every route parameter that names a file passes this.
bool is_safe_path_segment(std::string_view decoded);

}  // namespace quelto
