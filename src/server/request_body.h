#pragma once
// Turning a request body into the route's request record before its handler runs, or into the
// rejection that ends the request: 415, 413, 400 or 422 with fixed plain-text messages.
#include <any>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "server/http_types.h"

namespace quelto {

struct BodyRejection {
  unsigned status;
  std::string text;

  Response response() const { return Response::text(status, text); }
};

enum class BodyPresence {
  required,  // every rejection ends the request
  optional,  // every rejection gives the handler no record instead
  // As optional, but well-formed JSON of the wrong shape is still refused (422): the caller meant a
  // record and should learn that it was not taken.
  optional_unless_misshapen,
};

// How one route's body becomes its record; a route without a record has no decode.
struct BodyCodec {
  BodyPresence presence = BodyPresence::required;
  std::expected<std::any, BodyRejection> (*decode)(std::string_view body) = nullptr;
  const std::type_info* record = nullptr;  // the record `decode` yields, which its handler must take

  // Whether this rejection answers the request (else the handler runs without a record).
  bool answers(const BodyRejection& rejection) const;
};

inline constexpr unsigned kDataErrorStatus = 422;

// The Content-Type names application/json or a subtype with the +json suffix (parameters ignored).
bool is_json_content_type(std::optional<std::string_view> content_type);

BodyRejection wrong_content_type();
BodyRejection body_too_large();
BodyRejection body_unreadable(std::string_view reason);

// Content type first, then the JSON itself; the body was read within its limit.
[[nodiscard]] std::expected<std::any, BodyRejection> decode_body(const BodyCodec& codec, const Headers& headers,
                                                                 std::string_view body);

}  // namespace quelto
