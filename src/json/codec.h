#pragma once
// How each field type is read and written: Codec<T>::read(Reader&, T&) and Codec<T>::write(Writer&,
// const T&). Covered: text, bool, u32, i32, u64, i64, f64, std::optional<T>, std::vector<T>, maps from
// text to any covered type, nlohmann::json (any JSON value) and, in record.h, described records.
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/messages.h"
#include "json/reader.h"
#include "json/writer.h"

namespace quelto::json {

// A free-form JSON object, its members ordered by name (byte order).
using Object = nlohmann::json::object_t;

template <class T>
struct Codec;

template <>
struct Codec<std::string> {
  static bool read(Reader& reader, std::string& out);
  static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

template <>
struct Codec<bool> {
  static bool read(Reader& reader, bool& out);
  static void write(Writer& writer, bool value) { writer.boolean(value); }
};

template <>
struct Codec<double> {
  static bool read(Reader& reader, double& out);
  static void write(Writer& writer, double value) { writer.floating(value); }
};

// A path is written as its text, which must be valid UTF-8: "path contains invalid UTF-8 characters".
template <>
struct Codec<std::filesystem::path> {
  static bool read(Reader& reader, std::filesystem::path& out);
  static void write(Writer& writer, const std::filesystem::path& value);
};

template <>
struct Codec<nlohmann::json> {
  static bool read(Reader& reader, nlohmann::json& out);
  static void write(Writer& writer, const nlohmann::json& value) { writer.value(value); }
};

// Any JSON value with its object members in the order the text gives them, for files whose member
// order is part of their form; read only (dump() writes it back in that order).
template <>
struct Codec<nlohmann::ordered_json> {
  static bool read(Reader& reader, nlohmann::ordered_json& out);
};

// What a held value is called in "invalid type" messages, as the reader describes the value it finds:
// "null", "boolean `true`", "integer `-1`", "floating point `3.0`", "string \"a\"", "sequence", "map".
// For values read ahead of the field that wants them (members kept until a tag is known).
std::string describe_found(const nlohmann::json& value);

// The integer types the records use, and the word that names each in messages.
template <class T>
concept RecordInteger = std::same_as<T, std::uint32_t> || std::same_as<T, std::int32_t> ||
                        std::same_as<T, std::uint64_t> || std::same_as<T, std::int64_t>;

template <RecordInteger T>
constexpr std::string_view integer_type_name() {
  if constexpr (std::same_as<T, std::uint32_t>) return "u32";
  if constexpr (std::same_as<T, std::int32_t>) return "i32";
  if constexpr (std::same_as<T, std::uint64_t>) return "u64";
  return "i64";
}

template <RecordInteger T>
struct Codec<T> {
  static bool read(Reader& reader, T& out) {
    constexpr std::string_view name = integer_type_name<T>();
    const auto number = reader.read_number(name);
    if (!number) return false;
    switch (number->kind) {
      case Number::Kind::floating: return reader.fail_data(invalid_type(number->describe(), name));
      case Number::Kind::unsigned_integer:
        if (number->unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) break;
        out = static_cast<T>(number->unsigned_value);
        return true;
      case Number::Kind::negative_integer:
        if (std::is_unsigned_v<T> || number->negative_value < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          break;
        }
        out = static_cast<T>(number->negative_value);
        return true;
    }
    return reader.fail_data(invalid_value(number->describe(), name));
  }
  static void write(Writer& writer, T value) {
    if constexpr (std::is_signed_v<T>) {
      writer.integer(value);
    } else {
      writer.unsigned_integer(value);
    }
  }
};

// Absent value: JSON null. The wanted-type word of a failure is that of T.
template <class T>
struct Codec<std::optional<T>> {
  static bool read(Reader& reader, std::optional<T>& out) {
    if (reader.peek() == Token::null) {
      out.reset();
      return reader.read_null("null");
    }
    T value{};
    if (!Codec<T>::read(reader, value)) return false;
    out = std::move(value);
    return true;
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

// A member of a patch that tells three cases apart: absent ("not given"), null ("clear") and a value
// ("set"). Declared with json::nullable in a record.
template <class T>
struct Nullable {
  enum class State { not_given, clear, set };
  State state = State::not_given;
  T value{};

  bool operator==(const Nullable&) const = default;
};

template <class T>
struct Codec<Nullable<T>> {
  static bool read(Reader& reader, Nullable<T>& out) {
    if (reader.peek() == Token::null) {
      out = {.state = Nullable<T>::State::clear};
      return reader.read_null("null");
    }
    out.state = Nullable<T>::State::set;
    return Codec<T>::read(reader, out.value);
  }
  static void write(Writer& writer, const Nullable<T>& value) {
    if (value.state == Nullable<T>::State::set) {
      Codec<T>::write(writer, value.value);
    } else {
      writer.null();
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool read(Reader& reader, std::vector<T>& out) {
    if (!reader.begin_array("a sequence")) return false;
    out.clear();
    while (reader.next_element()) {
      T element{};
      if (!Codec<T>::read(reader, element)) return false;
      out.push_back(std::move(element));
    }
    return !reader.failed();
  }
  static void write(Writer& writer, const std::vector<T>& values) {
    writer.begin_array();
    for (const T& value : values) Codec<T>::write(writer, value);
    writer.end_array();
  }
};

// std::map or std::unordered_map keyed by text. A name given twice keeps the later value. Written in
// the map's own order (byte order for std::map).
template <class M>
concept TextKeyedMap = requires { typename M::mapped_type; } && std::same_as<typename M::key_type, std::string> &&
                       (std::same_as<M, std::map<std::string, typename M::mapped_type, typename M::key_compare>> ||
                        std::same_as<M, std::unordered_map<std::string, typename M::mapped_type>>);

template <TextKeyedMap M>
struct Codec<M> {
  using Value = typename M::mapped_type;
  static bool read(Reader& reader, M& out) {
    if (!reader.begin_object("a map")) return false;
    out.clear();
    while (auto key = reader.next_key()) {
      Value value{};
      if (!Codec<Value>::read(reader, value)) return false;
      out.insert_or_assign(std::move(*key), std::move(value));
    }
    return !reader.failed();
  }
  static void write(Writer& writer, const M& values) {
    writer.begin_object();
    for (const auto& [key, value] : values) {
      writer.key(key);
      Codec<Value>::write(writer, value);
    }
    writer.end_object();
  }
};

}  // namespace quelto::json
