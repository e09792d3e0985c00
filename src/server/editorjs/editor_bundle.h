#pragma once
// The split editor's scripts under /_editorjs/: the CodeMirror 6 library (window.__cm6), which the
// comparison window loads too, and the editor component, both built into the program; and the
// optional downloaded copy of the component (its status and its download).
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

Handler serve_cm6_bundle();

// GET /_editorjs/cm6.js, /_editorjs/editor.js, /_editorjs/status; POST /_editorjs/download.
void bind_editor_bundle_routes(Router& router, Runtime& runtime);

}  // namespace quelto
