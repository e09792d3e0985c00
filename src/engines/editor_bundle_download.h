#pragma once
// The optional downloaded copy of the split editor's component: fetched from the maker's site, else
// the built-in copy is stored in its place. It takes no part in the progress registry.
#include <string_view>

#include "engines/engine_reply.h"

namespace quelto {

// Blocks for the whole request (at most 60 s): run it as a long wait. `builtin` is the program's own
// copy, stored when the site cannot give one.
EngineReply download_editor_bundle(std::string_view builtin);

}  // namespace quelto
