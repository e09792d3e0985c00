/*
 * Moves basic values between JSON text and C++ types, and words a found value for error messages.
 * The readers pull from a shared Reader and return false on failure, while a path that can't be
 * written is reported through the Writer. Whole JSON documents are built by one recursive routine
 * that serves both the sorted and the ordered type.
 */
#include "json/codec.h"

#include "strings/utf8.h"

namespace quelto::json {

// Numbers go through Number so that its own wording is used for each kind. Binary and discarded
// values have no wording of their own and end as "null".
std::string describe_found(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
      return Number{.kind = Number::Kind::negative_integer, .negative_value = value.get<std::int64_t>()}.describe();
    case nlohmann::json::value_t::number_unsigned:
      return Number{.kind = Number::Kind::unsigned_integer, .unsigned_value = value.get<std::uint64_t>()}.describe();
    case nlohmann::json::value_t::number_float:
      return Number{.kind = Number::Kind::floating, .float_value = value.get<double>()}.describe();
    case nlohmann::json::value_t::string: return "string " + quote_for_message(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: break;
  }
  return "null";
}

// On failure the target keeps its old value, as it does in the bool, double and path readers
// below.
bool Codec<std::string>::read(Reader& reader, std::string& out) {
  auto text = reader.read_string();
  if (!text) return false;
  out = std::move(*text);
  return true;
}

bool Codec<bool>::read(Reader& reader, bool& out) {
  const auto value = reader.read_bool();
  if (!value) return false;
  out = *value;
  return true;
}

bool Codec<double>::read(Reader& reader, double& out) {
  // The text names the expected type; whichever kind of number was read is then converted to
  // double.
  const auto number = reader.read_number("f64");
  if (!number) return false;
  out = number->as_double();
  return true;
}

bool Codec<std::filesystem::path>::read(Reader& reader, std::filesystem::path& out) {
  auto text = reader.read_string();
  if (!text) return false;
  out = std::move(*text);
  return true;
}

void Codec<std::filesystem::path>::write(Writer& writer, const std::filesystem::path& value) {
  // A path may hold arbitrary bytes, but JSON text must be UTF-8. After the failure is noted, an
  // empty string is still written, so that a value stands in the place where one is due.
  if (!is_valid_utf8(value.native())) {
    writer.fail("path contains invalid UTF-8 characters");
    writer.string("");
    return;
  }
  writer.string(value.native());
}

namespace {

// Peeks at the next token to choose the branch and calls itself for each element or member. When
// it returns false, the target may hold a partly built array or object and must not be used.
template <class Json>
bool read_any(Reader& reader, Json& out) {
  constexpr std::string_view kAny = "any valid JSON value";
  switch (reader.peek()) {
    case Token::null: out = nullptr; return reader.read_null(kAny);
    case Token::boolean: {
      const auto value = reader.read_bool(kAny);
      if (value) out = *value;
      return value.has_value();
    }
    case Token::number: {
      const auto number = reader.read_number(kAny);
      if (!number) return false;
      // The number kind is kept, so type checks on the result work: -7 is stored as signed and 7.5
      // as floating.
      switch (number->kind) {
        case Number::Kind::unsigned_integer: out = number->unsigned_value; break;
        case Number::Kind::negative_integer: out = number->negative_value; break;
        case Number::Kind::floating: out = number->float_value; break;
      }
      return true;
    }
    case Token::string: {
      auto text = reader.read_string(kAny);
      if (text) out = std::move(*text);
      return text.has_value();
    }
    case Token::array:
      if (!reader.begin_array(kAny)) return false;
      out = Json::array();
      while (reader.next_element()) {
        Json element;
        if (!read_any(reader, element)) return false;
        out.push_back(std::move(element));
      }
      // The loop ends both at the closing bracket and on an error, so only this check tells a
      // complete array from a broken one; objects do the same.
      return !reader.failed();
    case Token::object:
      if (!reader.begin_object(kAny)) return false;
      out = Json::object();
      while (auto key = reader.next_key()) {
        Json member;
        if (!read_any(reader, member)) return false;
        // Assigning by key means that a repeated key would keep its last value.
        out[*key] = std::move(member);
      }
      return !reader.failed();
    case Token::end:
    case Token::invalid: break;
  }
  // Reached when the input has ended or the next token starts no value.
  return reader.fail_invalid_type(kAny);
}

}  // namespace

// This type sorts its keys, whereas the ordered one below keeps members in the order they were
// read.
bool Codec<nlohmann::json>::read(Reader& reader, nlohmann::json& out) { return read_any(reader, out); }

bool Codec<nlohmann::ordered_json>::read(Reader& reader, nlohmann::ordered_json& out) { return read_any(reader, out); }

}  // namespace quelto::json
