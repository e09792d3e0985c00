#pragma once
// GET /_linkpreview/web?url=: the title and description of a public web page, for the hover card.
#include <memory>

#include "runtime/runtime.h"
#include "server/linkpreview/page_fetch.h"
#include "server/router.h"

namespace quelto {

// Answers are kept per address text (at most 64; the 65th empties the store first); refused hosts
// are never kept. The fetch runs on the runtime's threads for long waits, never on the blocking pool.
Handler web_preview_handler(Runtime& runtime, PreviewNetwork network);

}  // namespace quelto
