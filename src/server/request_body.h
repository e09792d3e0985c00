#pragma once
// Turning a request body into the route's request record before its handler runs, or into the
// rejection that ends the request: 415, 413, 400 or 422 with fixed plain-text messages.
#include <any>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_types.h"

namespace quelto {

struct BodyRejection {
  unsigned status;
  std::string text;

  Response response() const { return Response::text(status, text); }
};

// How one route's body becomes its record. An optional body turns every rejection into "no record".
struct BodyCodec {
  std::string_view type_name;
  bool optional = false;
  std::expected<std::any, BodyRejection> (*decode)(std::string_view body) = nullptr;
};

// The Content-Type names application/json or a subtype with the +json suffix (parameters ignored).
bool is_json_content_type(std::optional<std::string_view> content_type);

BodyRejection wrong_content_type();
BodyRejection body_too_large();
BodyRejection body_unreadable(std::string_view reason);

// Content type first, then the JSON itself; the body was read within its limit.
std::expected<std::any, BodyRejection> decode_body(const BodyCodec& codec, const Headers& headers,
                                                   std::string_view body);

}  // namespace quelto
