#pragma once
// The one error type of the JSON toolkit: where reading stopped, what went wrong, and whether the text
// itself was at fault (syntax) or a well-formed value did not fit the wanted type (data).
#include <cstddef>
#include <string>

namespace quelto::json {

enum class ErrorKind {
  syntax,  // the JSON text is malformed: bad token, early end, bad escape or UTF-8, too deep, too long
  data,    // the text is well-formed but does not fit the type being read
};

struct Error {
  ErrorKind kind = ErrorKind::syntax;
  std::string path;     // where a data error happened, such as "attachments[1].data"; empty for none
  std::string message;  // such as "missing field `path`"
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // bytes read on that line

  // "[path: ]message at line L column C"
  std::string text() const;
};

}  // namespace quelto::json
