/*
 * Keeps header fields in a flat list that lookups scan from the front, and builds simple
 * responses. Lookups return views into the stored strings, so a caller must finish with them
 * before the next add or set. The text and JSON builders share one helper for status, content type
 * and body.
 */
#include "server/http_types.h"

#include <algorithm>

#include "strings/ascii.h"

namespace quelto {

void Headers::add(std::string name, std::string value) {
  fields_.push_back({std::move(name), std::move(value)});
}

void Headers::set(std::string name, std::string value) {
  // Erasing comes before the move because the comparison still reads `name`; the replacement lands
  // at the end of the list, not in the old position.
  std::erase_if(fields_, [&](const Header& field) { return ascii_iequals(field.name, name); });
  add(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::first(std::string_view name) const {
  for (const auto& field : fields_)
    if (ascii_iequals(field.name, name)) return field.value;
  return std::nullopt;
}

std::vector<std::string_view> Headers::all(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& field : fields_)
    if (ascii_iequals(field.name, name)) values.push_back(field.value);
  return values;
}

namespace {

Response with_body(unsigned status, std::string content_type, std::string body) {
  Response response;
  response.status = status;
  response.headers.add("content-type", std::move(content_type));
  response.body = std::move(body);
  return response;
}

}  // namespace

Response Response::text(unsigned status, std::string body) {
  return with_body(status, "text/plain; charset=utf-8", std::move(body));
}

Response Response::json(unsigned status, std::string body) {
  return with_body(status, "application/json", std::move(body));
}

// Unlike the other builders, adds no content-type field.
Response Response::empty(unsigned status) {
  Response response;
  response.status = status;
  return response;
}

bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    // Unsigned, so a UTF-8 byte such as 0xC3 compares as 195 and fails the 0x7E limit. CR, LF and
    // DEL fail too; an empty value passes.
    auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

}  // namespace quelto
