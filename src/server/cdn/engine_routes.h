#pragma once
// The routes of the front-end engines: status, download, cached files, the
// engine list, the download progress and the dismissal of a prompt.
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// Every engine route of the main table.
void bind_engine_routes(Router& router, Runtime& runtime);

// The welcome window's share: the Mermaid, Pele and KaTeX files, and the
// Mermaid and Pele status and download routes.
void bind_welcome_engine_routes(Router& router, Runtime& runtime);

}  // namespace quelto
