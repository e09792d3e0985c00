#include "server/index/page_response.h"

#include "server/script_routes.h"

namespace quelto {

Response page_response(NoncedPage page, std::string_view host) {
  const std::string nonce = new_script_nonce();
  Response response;
  response.headers.add("content-type", "text/html; charset=utf-8");
  response.headers.add("content-security-policy", content_security_policy(nonce, own_script_sources(host)));
  response.headers.add("cache-control", "no-store");
  response.body = std::move(page).stamped(nonce);
  return response;
}

}  // namespace quelto
