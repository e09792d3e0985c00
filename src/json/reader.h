#pragma once
// The strict pull reader: one JSON value over a byte buffer, read token by token by the caller.
//
// Strict JSON only (no comments, no trailing commas, no NaN, strict UTF-8, no raw control characters in
// strings); arrays and objects nest at most 127 levels. The reader tracks where it is (line, column and
// the path of member names and list positions), so every failure, its own or the caller's, comes out as
// one Error with the place it happened. The first failure sticks: later calls do nothing and fail.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.h"

namespace quelto::json {

enum class Token { object, array, string, number, boolean, null, end, invalid };

// A JSON number as written: an integer when it has no fraction or exponent and fits 64 bits (unsigned,
// or signed when negative), else a float.
struct Number {
  enum class Kind { unsigned_integer, negative_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double float_value = 0;

  double as_double() const;
  // "integer `5`", "integer `-1`", "floating point `3.0`" (any integer kind may hold either sign)
  std::string describe() const;
};

class Reader {
 public:
  static constexpr std::size_t kMaxDepth = 127;

  explicit Reader(std::string_view text);

  // Kind of the next value, after white space (and after the ":" that follows a member name). `end` at
  // the end of the text; `invalid` for a byte that starts no value, or once the reader has failed.
  Token peek();

  // Each read fails with a data error "invalid type: <found>, expected <expected>" when the next value
  // is of another kind, and with a syntax error when the text is malformed.
  std::optional<std::string> read_string(std::string_view expected = "a string");
  std::optional<bool> read_bool(std::string_view expected = "a boolean");
  std::optional<Number> read_number(std::string_view expected);
  bool read_null(std::string_view expected);

  // Objects: begin_object, then next_key until it gives nothing; after each key read or skip its value.
  // next_key gives nothing at the closing brace (which it consumes) or on failure (see failed()).
  bool begin_object(std::string_view expected);
  std::optional<std::string> next_key();

  // Arrays: begin_array, then next_element until false; after each true read or skip one element.
  // end_array closes an array whose wanted elements have all been read: a further element is the syntax
  // error "trailing characters".
  bool begin_array(std::string_view expected);
  bool next_element();
  bool end_array();

  // Reads and drops one well-formed value of any kind.
  bool skip_value();
  // Only white space may remain.
  bool expect_end();

  // Data errors raised by the caller. fail_data names the value being read (its member name or list
  // position), fail_data_in_container the object or array around it; both record the current place.
  // fail_invalid_type reads the next value to describe what was found.
  bool fail_data(std::string message);
  bool fail_data_in_container(std::string message);
  bool fail_invalid_type(std::string_view expected);

  bool failed() const { return error_.has_value(); }
  const Error& error() const { return *error_; }
  std::string path() const;

 private:
  struct Frame {
    bool is_object = false;
    bool has_item = false;  // an element or member has been started
    std::size_t index = 0;
    std::string key;
  };

  void skip_whitespace();
  bool at_end() const { return pos_ >= text_.size(); }
  bool consume_pending_colon();
  bool open(bool is_object);
  bool parse_string_into(std::string& out);
  bool parse_escape(std::string& out);
  bool parse_hex4(std::uint32_t& out);
  bool parse_literal(std::string_view rest);
  std::optional<Number> parse_number();
  std::string describe_next();

  bool fail_syntax(std::string message, std::size_t offset);
  bool fail_syntax_here(std::string message) { return fail_syntax(std::move(message), pos_); }
  bool fail_syntax_at_next(std::string message);
  bool fail_with_path(std::string message, std::string path);
  bool record_error(ErrorKind kind, std::string message, std::string path, std::size_t offset);
  std::string path_of(std::size_t frame_count) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  bool colon_pending_ = false;
  std::vector<Frame> frames_;
  std::optional<Error> error_;
};

}  // namespace quelto::json
