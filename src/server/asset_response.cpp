/*
 * Builds the answer for a file served as it is; the bare "sandbox" policy makes a browser refuse
 * its scripts when it is opened as a document.
 */
#include "server/asset_response.h"

namespace quelto {

Response asset_response(std::string_view content_type, std::string body) {
  Response response;
  response.headers.add("content-type", std::string(content_type));
  response.headers.add("content-security-policy", "sandbox");
  response.body = std::move(body);
  return response;
}

}  // namespace quelto
