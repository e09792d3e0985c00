#pragma once
// GET /_ext/:id/*file: a file of an installed extension, read-only, never from outside its folder.
// With the query parameter "run", a script is answered wrapped into the call that hands it its SDK
// object, so the page loads an extension's entry as a script of its own.
#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

Handler ext_file_handler(Runtime& runtime);

// The content type by the file's extension (compared in lower case).
std::string_view ext_file_content_type(std::string_view file_name);

// The script text as the body of a strict function of `quelto`, passed with the extension id to the
// page loader's window.__mdExtRun; `source_url` names it in the browser's tools.
std::string wrapped_ext_script(std::string_view id, std::string_view text, std::string_view source_url);

}  // namespace quelto
