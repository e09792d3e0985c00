/*
 * Picks out the routes that serve files from the document's folder and tightens the headers of
 * their finished answers. Only headers change, the body stays as it is. The content type is first
 * reduced to its bare lower-case form, so parameters, blanks or capitals cannot hide a script
 * type.
 */
#include "server/document_files.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quelto {

namespace {

// The essence of a content type: before any parameter, without blanks, lower case.
std::string media_type_essence(std::string_view content_type) {
  // Without a ";" find gives npos and substr keeps the whole text. " Text/JavaScript ;
  // charset=utf-8" ends up as "text/javascript".
  std::string_view essence = content_type.substr(0, content_type.find(';'));
  while (!essence.empty() && (essence.front() == ' ' || essence.front() == '\t')) essence.remove_prefix(1);
  while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t')) essence.remove_suffix(1);
  std::string lowered(essence);
  // std::tolower is undefined for negative values other than EOF, so each byte goes through
  // unsigned char.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// Every type a browser runs as a script ("text/javascript1.0" to "1.5" included).
bool is_script_type(std::string_view essence) {
  static constexpr std::string_view kScriptTypes[] = {
      "application/ecmascript", "application/javascript", "application/x-ecmascript", "application/x-javascript",
      "text/ecmascript",        "text/javascript",        "text/jscript",             "text/livescript",
      "text/x-ecmascript",      "text/x-javascript",
  };
  // The prefix test also takes in unknown endings after "text/javascript"; such a file is merely
  // shown as plain text.
  return essence.starts_with("text/javascript") ||
         std::find(std::begin(kScriptTypes), std::end(kScriptTypes), essence) != std::end(kScriptTypes);
}

}  // namespace

// Compares the route's pattern, not the requested address, so a renamed pattern in the route table
// must be changed here too.
bool serves_document_files(const RouteSpec& route) { return route.path == "/*path" || route.path == "/_img"; }

void confine_document_file(Response& response) {
  const auto content_type = response.headers.first("content-type");
  if (!content_type) {
    response.headers.set("content-type", "application/octet-stream");
  } else if (is_script_type(media_type_essence(*content_type))) {
    response.headers.set("content-type", "text/plain; charset=utf-8");
  }
  if (!response.headers.first("content-security-policy")) response.headers.add("content-security-policy", "sandbox");
}

}  // namespace quelto
