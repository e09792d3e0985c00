#pragma once
// The answer that carries a document page: a fresh nonce stamped into the page and named by its
// Content-Security-Policy, so only our scripts run. Pages hold the token: never stored.
#include <string_view>

#include "pages/script_nonce.h"
#include "server/http_types.h"
#include "server/index/document_page.h"

namespace quelto {

// `host` is the request's Host header (already allowed), which the policy's script sources name.
Response page_response(NoncedPage page, std::string_view host);
// The same for a document page, whose body goes out in pieces.
Response page_response(DocumentPage page, std::string_view host);

}  // namespace quelto
