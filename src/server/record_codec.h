#pragma once
// The body codec of a route whose JSON body is the record T, for the route table's rows.
#include <any>
#include <expected>
#include <string_view>
#include <typeinfo>

#include "json/json.h"
#include "server/request_body.h"

namespace quelto {

// 400 for text that is not JSON, 422 for JSON that is not the record.
BodyRejection json_body_rejection(const json::Error& error);

template <class T>
[[nodiscard]] std::expected<std::any, BodyRejection> decode_record(std::string_view body) {
  auto decoded = json::decode_document<T>(body);
  if (!decoded) return std::unexpected(json_body_rejection(decoded.error()));
  return std::any(std::move(*decoded));
}

template <class T>
constexpr BodyCodec record_codec(BodyPresence presence = BodyPresence::required) {
  return {presence, &decode_record<T>, &typeid(T)};
}

}  // namespace quelto
