#pragma once
// Downloads of the engines made of several files (highlight, markmap, visimer,
// KaTeX): files already cached are skipped, each missing file is tried against
// its own mirrors, and the first file that fails ends the request; files stored
// before it stay. Each blocks for the whole download: run them on a download
// thread (download_worker.h).
#include "engines/engine_reply.h"

namespace quelto {

EngineReply download_highlight();
EngineReply download_markmap();
EngineReply download_visimer();
// The two core files in the request; the missing fonts afterwards in a task of
// their own, which the reply does not wait for.
EngineReply download_katex();

}  // namespace quelto
