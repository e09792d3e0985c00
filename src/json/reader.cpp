/*
 * Pulls JSON values out of a text one at a time, so that a caller can decode straight into its own
 * types. The caller opens a container, steps through it with next_key or next_element, and reads
 * or skips one value per step. The read methods ask peek what comes next, judged by the first
 * byte, and then parse it in full. All share the position and a stack of open containers, which
 * also gives data errors their path. The first error is kept and makes later calls fail, so
 * callers need only pass the failure upward.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "json/float_text.h"
#include "json/messages.h"
#include "strings/ascii.h"
#include "strings/utf8.h"

namespace quelto::json {
namespace {

// The message at the end of the text depends on what was due there: after a comma in an object or
// a list it is the one for a value.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";

// Whether a decimal number whose conversion ran out of range is too large (else it is too small and
// reads as zero): the decimal exponent of its first significant digit decides.
bool magnitude_overflows(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const std::size_t exp_at = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, exp_at);
  // Without a decimal point find gives npos, and min then places the point just after the last
  // digit.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  long long exponent = 0;
  if (exp_at != std::string_view::npos) {
    std::string_view digits = text.substr(exp_at + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // The cap keeps an exponent of any length from overflowing the sum; a billion is already far
    // outside the range of a double.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.' || mantissa[i] == '0') continue;
    // The power of ten of this digit before the exponent is applied: in "123e400" the 1 has place
    // 2, giving 402 and too large; in "0.01e-400" the 1 has place -2, giving -402 and too small.
    const long long place = i < point ? static_cast<long long>(point - i - 1) : -static_cast<long long>(i - point);
    return place + exponent > 0;
  }
  return false;
}

}  // namespace

// Integers beyond 2^53 may be rounded, since a double cannot hold each of them exactly.
double Number::as_double() const {
  switch (kind) {
    case Kind::unsigned_integer: return static_cast<double>(unsigned_value);
    case Kind::negative_integer: return static_cast<double>(negative_value);
    case Kind::floating: break;
  }
  return float_value;
}

// An integer too big for 64 bits was read as a float and is described as one: 18446744073709551616
// gives "floating point `18446744073709552000.0`".
std::string Number::describe() const {
  switch (kind) {
    case Kind::unsigned_integer: return fmt::format("integer `{}`", unsigned_value);
    case Kind::negative_integer: return fmt::format("integer `{}`", negative_value);
    case Kind::floating: break;
  }
  return fmt::format("floating point `{}`", format_float_positional(float_value));
}

Reader::Reader(std::string_view text) : text_(text) {}

void Reader::skip_whitespace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

// next_key stops right after the key and leaves the colon to this step, which peek runs before it
// looks at the value. That lets next_key tell from colon_pending_ that a value was not touched.
bool Reader::consume_pending_colon() {
  if (!colon_pending_) return true;
  skip_whitespace();
  if (at_end()) return fail_syntax_here(std::string(kEofObject));
  if (text_[pos_] != ':') return fail_syntax_at_next("expected `:`");
  ++pos_;
  colon_pending_ = false;
  return true;
}

// Moves past a pending colon and white space but not into the value, so repeated calls give the
// same answer. Only the first byte is judged: "nope" counts as null here and fails later in
// parse_literal. Token::invalid stands both for an earlier error and for a byte that starts no
// value.
Token Reader::peek() {
  if (failed() || !consume_pending_colon()) return Token::invalid;
  skip_whitespace();
  if (at_end()) return Token::end;
  switch (text_[pos_]) {
    case '{': return Token::object;
    case '[': return Token::array;
    case '"': return Token::string;
    case 't':
    case 'f': return Token::boolean;
    case 'n': return Token::null;
    case '-': return Token::number;
    default: return is_ascii_digit(text_[pos_]) ? Token::number : Token::invalid;
  }
}

std::optional<std::string> Reader::read_string(std::string_view expected) {
  if (peek() != Token::string) {
    fail_invalid_type(expected);
    return std::nullopt;
  }
  ++pos_;
  std::string out;
  if (!parse_string_into(out)) return std::nullopt;
  return out;
}

std::optional<bool> Reader::read_bool(std::string_view expected) {
  if (peek() != Token::boolean) {
    fail_invalid_type(expected);
    return std::nullopt;
  }
  // peek accepted only t or f, so the first letter settles which word must follow.
  const bool value = text_[pos_] == 't';
  if (!parse_literal(value ? "true" : "false")) return std::nullopt;
  return value;
}

std::optional<Number> Reader::read_number(std::string_view expected) {
  if (peek() != Token::number) {
    fail_invalid_type(expected);
    return std::nullopt;
  }
  return parse_number();
}

bool Reader::read_null(std::string_view expected) {
  if (peek() != Token::null) return fail_invalid_type(expected);
  return parse_literal("null");
}

bool Reader::begin_object(std::string_view expected) {
  if (peek() != Token::object) return fail_invalid_type(expected);
  return open(true);
}

bool Reader::begin_array(std::string_view expected) {
  if (peek() != Token::array) return fail_invalid_type(expected);
  return open(false);
}

// The caller must have seen the opening bracket through peek, as it is stepped over unchecked. The
// depth test comes before the push, so the stack holds at most kMaxDepth frames, which also bounds
// the recursion in skip_value.
bool Reader::open(bool is_object) {
  if (frames_.size() >= kMaxDepth) return fail_syntax_at_next("recursion limit exceeded");
  ++pos_;
  frames_.push_back(Frame{.is_object = is_object});
  return true;
}

// An empty result means the object ended, an error occurred or no object is open; failed() tells
// an error from the end. The closing brace pops the frame, so one more call after the end would
// act on the enclosing container.
std::optional<std::string> Reader::next_key() {
  if (failed() || frames_.empty() || !frames_.back().is_object) return std::nullopt;
  // A peek at the value already clears the mark, so a caller that has peeked must read the value
  // or call skip_value itself.
  if (colon_pending_ && !skip_value()) return std::nullopt;  // the caller left the last value unread
  skip_whitespace();
  // Taken only after skip_value, which may push and pop frames of its own.
  Frame& frame = frames_.back();
  if (at_end()) {
    fail_syntax_here(std::string(kEofObject));
    return std::nullopt;
  }
  if (frame.has_item) {
    if (text_[pos_] == '}') {
      ++pos_;
      frames_.pop_back();
      return std::nullopt;
    }
    if (text_[pos_] != ',') {
      fail_syntax_at_next("expected `,` or `}`");
      return std::nullopt;
    }
    ++pos_;
    skip_whitespace();
    if (at_end()) {
      fail_syntax_here(std::string(kEofValue));
      return std::nullopt;
    }
    if (text_[pos_] == '}') {
      fail_syntax_at_next("trailing comma");
      return std::nullopt;
    }
  } else if (text_[pos_] == '}') {
    ++pos_;
    frames_.pop_back();
    return std::nullopt;
  }
  if (text_[pos_] != '"') {
    fail_syntax_at_next("key must be a string");
    return std::nullopt;
  }
  ++pos_;
  std::string key;
  if (!parse_string_into(key)) return std::nullopt;
  frame.has_item = true;
  // The copy stays in the frame after the value is read, so a data error raised later still names
  // this member.
  frame.key = key;
  colon_pending_ = true;
  return key;
}

// True means an element is due, and the caller must read or skip it before the next call, or its
// first byte is met where a comma is expected. False means the end or an error, as failed() tells.
bool Reader::next_element() {
  if (failed() || frames_.empty() || frames_.back().is_object) return false;
  skip_whitespace();
  Frame& frame = frames_.back();
  if (at_end()) return fail_syntax_here(std::string(kEofList));
  if (text_[pos_] == ']') {
    ++pos_;
    frames_.pop_back();
    return false;
  }
  // The first element has no comma before it and keeps the starting index; the index grows only
  // once a comma and a further element are seen.
  if (!frame.has_item) {
    frame.has_item = true;
    return true;
  }
  if (text_[pos_] != ',') return fail_syntax_at_next("expected `,` or `]`");
  ++pos_;
  skip_whitespace();
  if (at_end()) return fail_syntax_here(std::string(kEofValue));
  if (text_[pos_] == ']') return fail_syntax_at_next("trailing comma");
  ++frame.index;
  return true;
}

// Demands that the list end here, for callers that read a fixed number of elements. After two
// elements, "]" succeeds, ",]" is a trailing comma and ",3]" gives "trailing characters".
bool Reader::end_array() {
  if (failed() || frames_.empty() || frames_.back().is_object) return false;
  skip_whitespace();
  if (at_end()) return fail_syntax_here(std::string(kEofList));
  if (text_[pos_] == ']') {
    ++pos_;
    frames_.pop_back();
    return true;
  }
  if (text_[pos_] == ',' && frames_.back().has_item) {
    ++pos_;
    skip_whitespace();
    if (!at_end() && text_[pos_] == ']') return fail_syntax_at_next("trailing comma");
  }
  return fail_syntax_at_next("trailing characters");
}

// Parses the value as strictly as a real read would, so malformed text inside an ignored member
// still fails.
bool Reader::skip_value() {
  switch (peek()) {
    case Token::object:
      if (!open(true)) return false;
      // The loop tests whether a key is present, not its text, so the empty key "" does not end
      // it.
      while (next_key()) {
        if (!skip_value()) return false;
      }
      // The loop ends in the same way on a closing brace and on an error, hence this test.
      return !failed();
    case Token::array:
      if (!open(false)) return false;
      while (next_element()) {
        if (!skip_value()) return false;
      }
      return !failed();
    case Token::string: {
      ++pos_;
      std::string ignored;
      return parse_string_into(ignored);
    }
    case Token::number: return parse_number().has_value();
    case Token::boolean: return parse_literal(text_[pos_] == 't' ? "true" : "false");
    case Token::null: return parse_literal("null");
    case Token::end: return fail_syntax_here(std::string(kEofValue));
    case Token::invalid: break;
  }
  return failed() ? false : fail_syntax_at_next("expected value");
}

bool Reader::expect_end() {
  if (failed()) return false;
  skip_whitespace();
  return at_end() || fail_syntax_at_next("trailing characters");
}

// Each byte is consumed before it is compared, so the error position includes the wrong one. What
// follows the word is not looked at: in "truex" the x is left for the next step to reject.
bool Reader::parse_literal(std::string_view word) {
  for (char expected : word) {
    if (at_end()) return fail_syntax_here(std::string(kEofValue));
    if (text_[pos_++] != expected) return fail_syntax_here("expected ident");
  }
  return true;
}

// Needs the position on a minus sign or digit, as peek ensures. The grammar is checked by hand
// first and the conversion comes after, because from_chars would accept forms that JSON forbids,
// such as "01".
std::optional<Number> Reader::parse_number() {
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  // Text that stops where a digit is due, as in "1.", is an early end; another byte there, as in
  // "1.x", is an invalid number.
  auto fail_at_digit = [&]() -> std::optional<Number> {
    if (at_end()) fail_syntax_here(std::string(kEofValue));
    else fail_syntax_at_next(std::string(kInvalidNumber));
    return std::nullopt;
  };
  if (at_end() || !is_ascii_digit(text_[pos_])) return fail_at_digit();
  if (text_[pos_] == '0') {
    ++pos_;
    if (!at_end() && is_ascii_digit(text_[pos_])) return fail_at_digit();
  } else {
    while (!at_end() && is_ascii_digit(text_[pos_])) ++pos_;
  }
  bool is_float = false;
  if (!at_end() && text_[pos_] == '.') {
    ++pos_;
    if (at_end() || !is_ascii_digit(text_[pos_])) return fail_at_digit();
    while (!at_end() && is_ascii_digit(text_[pos_])) ++pos_;
    is_float = true;
  }
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (at_end() || !is_ascii_digit(text_[pos_])) return fail_at_digit();
    while (!at_end() && is_ascii_digit(text_[pos_])) ++pos_;
    is_float = true;
  }
  const std::string_view text = text_.substr(start, pos_ - start);
  Number number;
  if (!is_float) {
    std::uint64_t magnitude = 0;
    const auto digits = text.substr(negative ? 1 : 0);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The size of the lowest std::int64_t, 2^63 or 9223372036854775808, one more than the highest
    // positive value.
    constexpr auto kNegativeLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    if (ec == std::errc{} && (!negative || magnitude == 0)) {
      number.kind = Number::Kind::unsigned_integer;  // "-0" is the integer 0
      number.unsigned_value = magnitude;
      return number;
    }
    if (ec == std::errc{} && magnitude <= kNegativeLimit) {
      number.kind = Number::Kind::negative_integer;
      // Negating while still unsigned avoids signed overflow: for 2^63 the difference wraps to
      // 2^63 again, which converts to the lowest std::int64_t.
      number.negative_value = static_cast<std::int64_t>(0 - magnitude);
      return number;
    }
    // beyond 64 bits: read as a float
  }
  number.kind = Number::Kind::floating;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number.float_value);
  // from_chars leaves the value unchanged when out of range and does not say in which direction,
  // so the text itself is examined.
  if (ec == std::errc::result_out_of_range) {
    if (magnitude_overflows(text)) {
      fail_syntax_here("number out of range");
      return std::nullopt;
    }
    number.float_value = negative ? -0.0 : 0.0;
  }
  return number;
}

// Starts just after the opening quote and consumes the closing one. Decoded text is appended to
// out, which may hold part of the string when the call fails.
bool Reader::parse_string_into(std::string& out) {
  while (true) {
    const std::size_t run = pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      // Plain ASCII is gathered as a run and appended in one go; the loop stops at bytes that end
      // the string, need decoding or must be checked.
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++pos_;
    }
    out.append(text_.data() + run, pos_ - run);
    if (at_end()) return fail_syntax_here(std::string(kEofString));
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      ++pos_;
      if (!parse_escape(out)) return false;
      continue;
    }
    if (c < 0x20) {
      ++pos_;
      return fail_syntax_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    // The lead byte alone suggests the length, and the check below decides whether the bytes
    // really form a character. One cut off by the end of the text yields a shorter piece and so
    // cannot match.
    const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    if (valid_utf8_prefix(text_.substr(pos_, length)) != length) {
      return fail_syntax_at_next(std::string(kInvalidCodePoint));
    }
    out.append(text_.substr(pos_, length));
    pos_ += length;
  }
}

bool Reader::parse_hex4(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) return fail_syntax_here(std::string(kEofString));
    const int digit = ascii_hex_value(text_[pos_++]);
    if (digit < 0) return fail_syntax_here("invalid escape");
    out = out * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

// Called with the backslash already consumed.
bool Reader::parse_escape(std::string& out) {
  if (at_end()) return fail_syntax_here(std::string(kEofString));
  switch (text_[pos_++]) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return fail_syntax_here("invalid escape");
  }
  std::uint32_t cp = 0;
  if (!parse_hex4(cp)) return false;
  // A trailing surrogate is valid only as the second half of a pair, which is consumed further
  // down.
  if (cp >= 0xdc00 && cp <= 0xdfff) return fail_syntax_here(std::string(kInvalidCodePoint));
  if (cp >= 0xd800 && cp <= 0xdbff) {
    if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
      return fail_syntax_here("lone leading surrogate in hex escape");
    }
    pos_ += 2;
    std::uint32_t low = 0;
    if (!parse_hex4(low)) return false;
    if (low < 0xdc00 || low > 0xdfff) return fail_syntax_here(std::string(kInvalidCodePoint));
    cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
  }
  append_utf8(out, static_cast<char32_t>(cp));
  return true;
}

// Scalars are consumed while being described, but a list or an object is left at its opening
// bracket. A type error therefore points past a wrong scalar and just before a wrong container.
std::string Reader::describe_next() {
  switch (peek()) {
    case Token::null: return parse_literal("null") ? "null" : "";
    case Token::boolean: {
      const bool value = text_[pos_] == 't';
      if (!parse_literal(value ? "true" : "false")) return "";
      return value ? "boolean `true`" : "boolean `false`";
    }
    case Token::number: {
      const auto number = parse_number();
      return number ? number->describe() : "";
    }
    case Token::string: {
      ++pos_;
      std::string text;
      return parse_string_into(text) ? "string " + quote_for_message(text) : "";
    }
    case Token::array: return "sequence";
    case Token::object: return "map";
    case Token::end: fail_syntax_here(std::string(kEofValue)); return "";
    case Token::invalid: break;
  }
  if (!failed()) fail_syntax_at_next("expected value");
  return "";
}

bool Reader::fail_invalid_type(std::string_view expected) {
  if (failed()) return false;
  const std::string found = describe_next();
  // If the value found is itself malformed, its syntax error is already recorded and takes
  // precedence over the type mismatch.
  if (failed()) return false;
  return fail_data(invalid_type(found, expected));
}

bool Reader::fail_data(std::string message) { return fail_with_path(std::move(message), path()); }

// Leaves out the innermost frame, so an error raised inside "attachments[1]" names that object and
// not its last key. Once the container has closed its frame is gone, and fail_data gives the same
// path.
bool Reader::fail_data_in_container(std::string message) {
  return fail_with_path(std::move(message), path_of(frames_.empty() ? 0 : frames_.size() - 1));
}

std::string Reader::path() const { return path_of(frames_.size()); }

std::string Reader::path_of(std::size_t frame_count) const {
  std::string out;
  for (std::size_t i = 0; i < frame_count; ++i) {
    const Frame& frame = frames_[i];
    // A container just opened has no current member, so the path ends at the container itself.
    if (!frame.has_item) break;
    if (!frame.is_object) {
      out += fmt::format("[{}]", frame.index);
    } else {
      // A dot goes only between parts, as in "attachments[1].data"; a key at the start has none.
      if (!out.empty()) out += '.';
      out += frame.key;
    }
  }
  return out;
}

bool Reader::fail_with_path(std::string message, std::string path) {
  return record_error(ErrorKind::data, std::move(message), std::move(path), pos_);
}

bool Reader::fail_syntax(std::string message, std::size_t offset) {
  return record_error(ErrorKind::syntax, std::move(message), {}, offset);
}

// Counts the offending byte as read: in {"a" 1} the 1 is at offset 5, so the error gets column 6.
// At the end of the text there is no such byte, and min keeps the offset within bounds.
bool Reader::fail_syntax_at_next(std::string message) {
  return fail_syntax(std::move(message), std::min(pos_ + 1, text_.size()));
}

// Always returns false, so callers can report and return in one statement. An earlier error is
// left in place, as later ones may only follow from it.
bool Reader::record_error(ErrorKind kind, std::string message, std::string path, std::size_t offset) {
  if (failed()) return false;
  const std::string_view before = text_.substr(0, offset);
  // Line and column are worked out from the text only when an error occurs, which spares the
  // parsing steps from tracking them.
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  error_ = Error{
      .kind = kind,
      .path = std::move(path),
      .message = std::move(message),
      .line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')),
      .column = offset - line_start,
  };
  return false;
}

}  // namespace quelto::json
