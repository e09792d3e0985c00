#pragma once
// Files beside a document come from folders we do not control, yet share the page's origin. The
// core answers them as data whatever their handler says: never with a JavaScript type (a page could
// otherwise load one as a script of its own), and sandboxed when opened as a page of their own.
#include "server/http_types.h"
#include "server/route_table.h"

namespace quelto {

// The document folder's file server (`/*path`) and the image route (`/_img`).
bool serves_document_files(const RouteSpec& route);

// A JavaScript or missing content type becomes plain text or bytes; adds "Content-Security-Policy:
// sandbox" unless the answer already restricts itself.
void confine_document_file(Response& response);

}  // namespace quelto
