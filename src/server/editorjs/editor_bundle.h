#pragma once
// GET /_editorjs/cm6.js: the CodeMirror 6 library (window.__cm6) that the split editor and the
// comparison window load, built into the program.
#include "server/router.h"

namespace quelto {

Handler serve_cm6_bundle();

}  // namespace quelto
