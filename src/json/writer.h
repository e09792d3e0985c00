#pragma once
// The JSON writer: compact (no white space) or pretty (two-space indentation, one entry per line,
// "{}" and "[]" when empty). Strings keep non-ASCII text as UTF-8 and escape only the quote, the
// backslash and control characters; floats come out in their shortest round-trip form.
#include <cstdint>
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

  const std::string& text() const { return out_; }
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
};

}  // namespace quelto::json
