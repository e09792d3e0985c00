#pragma once
// What the application run starts with, and the command line's modifiers that go with it.
#include <cstdint>
#include <optional>
#include <string>

#include "config/resolved_document.h"
#include "records/session_snapshot.h"

namespace quelto {

struct StartTarget {
  enum class Kind { document, session, blank };
  Kind kind = Kind::blank;
  ResolvedDocument document;  // kind document: the first argument, resolved once
  SessionSnapshot session;    // kind session: the tabs to restore
};

struct RunRequest {
  StartTarget target;
  bool new_window = false;
  std::optional<std::uint32_t> locate_line;
};

}  // namespace quelto
