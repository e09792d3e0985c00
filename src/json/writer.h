#pragma once
// The JSON writer: compact (no white space) or pretty (two-space indentation, one entry per line,
// "{}" and "[]" when empty). Strings keep non-ASCII text as UTF-8 and escape only the quote, the
// backslash and control characters; floats come out in their shortest round-trip form.
// A text that is not valid UTF-8 has no JSON form: the writer then fails (see failure()) rather than
// write a file that no strict reader would take back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelto::json {

enum class Layout { compact, pretty };

class Writer {
 public:
  explicit Writer(Layout layout) : layout_(layout) {}

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  void string(std::string_view text);
  void boolean(bool value);
  void null();
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void floating(double value);
  // Any JSON value; object members come out in the value's own (byte) order.
  void value(const nlohmann::json& value);

  // Records the first failure; the text written so far is then not to be used.
  void fail(std::string message);
  const std::optional<std::string>& failure() const { return failure_; }

  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void new_line();
  void close(char bracket);
  void quoted(std::string_view text);

  Layout layout_;
  std::string out_;
  std::vector<std::size_t> counts_;  // entries written so far, per open object or array
  bool after_key_ = false;
  std::optional<std::string> failure_;
};

}  // namespace quelto::json
