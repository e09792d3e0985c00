#pragma once
// Entry points of the JSON toolkit. See README.md in this folder.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/codec.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace quelto::json {

// A request body, state file or other whole document: one JSON value read as T, then only white space
// (a second value or other text after the first would otherwise pass unseen).
template <class T>
[[nodiscard]] std::expected<T, Error> decode_document(std::string_view text) {
  Reader reader(text);
  T value{};
  if (!Codec<T>::read(reader, value) || !reader.expect_end()) return std::unexpected(reader.error());
  return value;
}

// Any JSON value held as nlohmann::json (objects ordered by member name), read strictly.
[[nodiscard]] inline std::expected<nlohmann::json, Error> parse_value(std::string_view text) {
  return decode_document<nlohmann::json>(text);
}

// The same with object members kept in the text's order.
[[nodiscard]] inline std::expected<nlohmann::ordered_json, Error> parse_ordered_value(std::string_view text) {
  return decode_document<nlohmann::ordered_json>(text);
}

// Writing fails only for a text that is not valid UTF-8; the error says which.
template <class T>
[[nodiscard]] std::expected<std::string, std::string> to_json(const T& value, Layout layout) {
  Writer writer(layout);
  Codec<T>::write(writer, value);
  if (writer.failure()) return std::unexpected(*writer.failure());
  return writer.take();
}

template <class T>
[[nodiscard]] std::expected<std::string, std::string> to_json_pretty(const T& value) {
  return to_json(value, Layout::pretty);
}

template <class T>
[[nodiscard]] std::expected<std::string, std::string> to_json_compact(const T& value) {
  return to_json(value, Layout::compact);
}

// The value as a nlohmann::json holding what the writer would write (same keys, same skip rules).
template <class T>
[[nodiscard]] std::expected<nlohmann::json, std::string> to_value(const T& value) {
  auto text = to_json_compact(value);
  if (!text) return std::unexpected(text.error());
  auto parsed = parse_value(*text);
  if (!parsed) return std::unexpected(parsed.error().text());
  return std::move(*parsed);
}

}  // namespace quelto::json
