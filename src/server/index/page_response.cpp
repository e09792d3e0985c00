#include "server/index/page_response.h"

#include <memory>

#include "server/script_routes.h"

namespace quelto {

namespace {

Response page_head(std::string_view nonce, std::string_view host) {
  Response response;
  response.headers.add("content-type", "text/html; charset=utf-8");
  response.headers.add("content-security-policy", content_security_policy(nonce, own_script_sources(host)));
  response.headers.add("cache-control", "no-store");
  return response;
}

std::string stamped(std::string text, std::string_view nonce) { return NoncedPage{std::move(text)}.stamped(nonce); }

}  // namespace

Response page_response(NoncedPage page, std::string_view host) {
  const std::string nonce = new_script_nonce();
  Response response = page_head(nonce, host);
  response.body = std::move(page).stamped(nonce);
  return response;
}

Response page_response(DocumentPage page, std::string_view host) {
  const std::string nonce = new_script_nonce();
  Response response = page_head(nonce, host);
  // The document holds no slot (the slot text is a secret of the process): only our text is stamped.
  PageInserts& inserts = page.inserts;
  inserts.head_end = stamped(std::move(inserts.head_end), nonce);
  inserts.body_start = stamped(std::move(inserts.body_start), nonce);
  inserts.body_end = stamped(std::move(inserts.body_end), nonce);
  inserts.later_body = stamped(std::move(inserts.later_body), nonce);
  // The pieces view the page where it stays: the document as the tab holds it and our text beside it.
  auto owner = std::make_shared<const DocumentPage>(std::move(page));
  response.body_pieces = BodyPieces{.owner = owner, .pieces = page_pieces(*owner->html, owner->shape, owner->inserts)};
  return response;
}

}  // namespace quelto
