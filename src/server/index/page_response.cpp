#include "server/index/page_response.h"

namespace quelto {

Response page_response(const NoncedPage& page) {
  const std::string nonce = new_script_nonce();
  Response response;
  response.headers.add("content-type", "text/html; charset=utf-8");
  response.headers.add("content-security-policy", content_security_policy(nonce));
  response.body = page.stamped(nonce);
  return response;
}

}  // namespace quelto
