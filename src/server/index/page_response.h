#pragma once
// The answer that carries a document page: a fresh nonce stamped into the page and named by its
// Content-Security-Policy, so only our scripts run.
#include "pages/script_nonce.h"
#include "server/http_types.h"

namespace quelto {

Response page_response(const NoncedPage& page);

}  // namespace quelto
