#pragma once
// Downloads of the engines made of several files (highlight, markmap, visimer,
// KaTeX): files already cached are skipped, each missing file is tried against
// its own mirrors, and the first file that fails ends the request; files stored
// before it stay. Each blocks for the whole download: run them as a long wait
// (Runtime::spawn_long_wait), never on the blocking pool.
#include "engines/engine_reply.h"
#include "runtime/runtime.h"

namespace quelto {

EngineReply download_highlight(CachedFiles cached);
EngineReply download_markmap(CachedFiles cached);
EngineReply download_visimer(CachedFiles cached);
// The two core files in the request; the missing fonts (every font when replacing)
// afterwards in a long wait of their own, which the reply does not wait for.
EngineReply download_katex(Runtime& runtime, CachedFiles cached);

}  // namespace quelto
