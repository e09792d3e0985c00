#pragma once
// Declarative records: a record's JSON form is one table of fields, and its reader and writer follow
// from it. The table's order is the declaration order: the order keys are written in, the order
// missing required fields are looked for, and the element order of the array form.
//
//   struct LiveCursorRequest { std::string path; std::uint32_t line = 0; };
//   constexpr auto describe(json::Tag<LiveCursorRequest>) {       // found by argument-dependent lookup
//     return json::record<LiveCursorRequest>("LiveCursorRequest",
//         json::required("path", &LiveCursorRequest::path),
//         json::required("line", &LiveCursorRequest::line));
//   }
//
// Defaults are the struct's own member initialisers: reading starts from a value-initialised record.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "json/codec.h"

namespace quelto::json {

template <class T>
struct Tag {};

enum class Presence {
  required,   // the key must be there
  defaulted,  // may be absent: the member keeps its initialiser; null is a type error
  optional,   // std::optional (or json::Nullable) member: absent leaves it empty, null too (or "clear")
};

enum class Written {
  always,          // an empty optional is written as null
  when_set,        // an empty optional is left out
  when_not_empty,  // an empty text, list or map is left out
};

template <class R, class T>
struct Field {
  std::string_view key;
  T R::*member;
  Presence presence;
  bool fills_short_array;  // a record given as an array may end before this field
  Written written = Written::always;

  // For optional fields: a record given as an array may end before this field, leaving it empty.
  constexpr Field fill_when_array_short() const {
    Field copy = *this;
    copy.fills_short_array = true;
    return copy;
  }
  constexpr Field written_when_set() const {
    Field copy = *this;
    copy.written = Written::when_set;
    return copy;
  }
  constexpr Field written_when_not_empty() const {
    Field copy = *this;
    copy.written = Written::when_not_empty;
    return copy;
  }
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class R, class T>
constexpr Field<R, T> required(std::string_view key, T R::*member) {
  return {key, member, Presence::required, false};
}

template <class R, class T>
constexpr Field<R, T> defaulted(std::string_view key, T R::*member) {
  return {key, member, Presence::defaulted, true};
}

template <class R, class T>
constexpr Field<R, T> optional(std::string_view key, T R::*member) {
  static_assert(is_optional_v<T>, "an optional field needs a std::optional member");
  return {key, member, Presence::optional, false};
}

// A Nullable member: absent stays "not given", null is "clear"; the array form must reach it.
template <class R, class T>
constexpr Field<R, Nullable<T>> nullable(std::string_view key, Nullable<T> R::*member) {
  return {key, member, Presence::optional, false};
}

template <class R, class... Fields>
struct Record {
  std::string_view name;
  std::tuple<Fields...> fields;
  bool array_form = true;
  Object R::*unknown_keys = nullptr;  // where unknown members are kept, if anywhere

  // The record is read from an object only, never from an array.
  constexpr Record object_only() const {
    Record copy = *this;
    copy.array_form = false;
    return copy;
  }
  // Unknown members are kept (the later of a repeated name wins) and written after the fields.
  constexpr Record keeping_unknown_keys(Object R::*bag) const {
    Record copy = *this;
    copy.unknown_keys = bag;
    return copy;
  }
};

template <class R, class... Fields>
constexpr Record<R, Fields...> record(std::string_view name, Fields... fields) {
  return {name, std::tuple<Fields...>(fields...)};
}

template <class R>
concept Described = requires { describe(Tag<R>{}); };

template <Described R>
inline constexpr auto descriptor_of = describe(Tag<R>{});

namespace detail {

template <class R, class T>
bool read_field(Reader& reader, const Field<R, T>& field, R& out) {
  return Codec<T>::read(reader, out.*(field.member));
}

template <class R, class T>
void write_field(Writer& writer, const Field<R, T>& field, const R& value) {
  const T& member = value.*(field.member);
  if constexpr (is_optional_v<T>) {
    if (field.written == Written::when_set && !member) return;
  }
  if constexpr (requires { member.empty(); }) {
    if (field.written == Written::when_not_empty && member.empty()) return;
  }
  writer.key(field.key);
  Codec<T>::write(writer, member);
}

// Reads the value of field `index` (known only at run time) into `out`.
template <class R, class... Fields>
bool read_field_at(Reader& reader, const Record<R, Fields...>& record, std::size_t index, R& out) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool ok = false;
    ((I == index ? (ok = read_field(reader, std::get<I>(record.fields), out), true) : false) || ...);
    return ok;
  }(std::index_sequence_for<Fields...>{});
}

template <class R, class... Fields>
constexpr auto field_keys(const Record<R, Fields...>& record) {
  return std::apply([](const auto&... field) { return std::array<std::string_view, sizeof...(Fields)>{field.key...}; },
                    record.fields);
}

template <class R, class... Fields>
constexpr auto field_presence(const Record<R, Fields...>& record) {
  return std::apply([](const auto&... field) { return std::array<Presence, sizeof...(Fields)>{field.presence...}; },
                    record.fields);
}

template <class R, class... Fields>
constexpr auto field_fills_short_array(const Record<R, Fields...>& record) {
  return std::apply([](const auto&... field) { return std::array<bool, sizeof...(Fields)>{field.fills_short_array...}; },
                    record.fields);
}

template <class R>
bool read_object(Reader& reader, R& out) {
  constexpr const auto& record = descriptor_of<R>;
  static constexpr auto keys = field_keys(record);
  static constexpr auto presence = field_presence(record);
  if (!reader.begin_object(record.name)) return false;
  std::array<bool, keys.size()> seen{};
  while (auto key = reader.next_key()) {
    std::size_t index = 0;
    while (index < keys.size() && keys[index] != *key) ++index;
    if (index == keys.size()) {
      if (record.unknown_keys == nullptr) {
        if (!reader.skip_value()) return false;
        continue;
      }
      nlohmann::json value;
      if (!Codec<nlohmann::json>::read(reader, value)) return false;
      (out.*(record.unknown_keys))[std::move(*key)] = std::move(value);
      continue;
    }
    if (seen[index]) return reader.fail_data_in_container(duplicate_field(*key));
    seen[index] = true;
    if (!read_field_at(reader, record, index, out)) return false;
  }
  if (reader.failed()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!seen[i] && presence[i] == Presence::required) return reader.fail_data(missing_field(keys[i]));
  }
  return true;
}

template <class R>
bool read_array(Reader& reader, R& out) {
  constexpr const auto& record = descriptor_of<R>;
  static constexpr auto fills = field_fills_short_array(record);
  if (!reader.begin_array(record.name)) return false;
  for (std::size_t i = 0; i < fills.size(); ++i) {
    if (!reader.next_element()) {
      if (reader.failed()) return false;
      for (std::size_t rest = i; rest < fills.size(); ++rest) {
        if (!fills[rest]) {
          return reader.fail_data(invalid_length(i, struct_with_fields_expected(record.name, fills.size())));
        }
      }
      return true;
    }
    if (!read_field_at(reader, record, i, out)) return false;
  }
  return reader.end_array();
}

}  // namespace detail

template <Described R>
struct Codec<R> {
  static bool read(Reader& reader, R& out) {
    constexpr const auto& record = descriptor_of<R>;
    switch (reader.peek()) {
      case Token::object: return detail::read_object(reader, out);
      case Token::array:
        if (record.array_form) return detail::read_array(reader, out);
        break;
      default: break;
    }
    return reader.fail_invalid_type(struct_expected(record.name));
  }

  static void write(Writer& writer, const R& value) {
    constexpr const auto& record = descriptor_of<R>;
    writer.begin_object();
    std::apply([&](const auto&... field) { (detail::write_field(writer, field, value), ...); }, record.fields);
    if (record.unknown_keys != nullptr) {
      for (const auto& [key, member] : value.*(record.unknown_keys)) {
        writer.key(key);
        writer.value(member);
      }
    }
    writer.end_object();
  }
};

}  // namespace quelto::json
