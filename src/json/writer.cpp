/*
 * Builds JSON text by appending to a single string. A value goes through before_value, which
 * writes the comma and line break its place needs; key does that for a member and sets after_key_,
 * so the member's value follows the colon directly. counts_ holds an entry count per open
 * container, and its size is the indentation depth. Begin and end calls must therefore pair up,
 * and key needs an open object.
 */
#include "json/writer.h"

#include <fmt/format.h>

#include "json/float_text.h"
#include "strings/utf8.h"

namespace quelto::json {

void Writer::new_line() {
  if (layout_ != Layout::pretty) return;
  out_ += '\n';
  // The depth is read after begin has pushed and after close has popped, so entries sit two spaces
  // inside and the closing bracket lines up with its opener.
  out_.append(counts_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no count to raise and gets no separator.
  if (counts_.empty()) return;
  // The test sees the count before it is raised: 0 for the first entry, so no comma, and 1 for the
  // second.
  if (counts_.back()++ > 0) out_ += ',';
  new_line();
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  counts_.push_back(0);
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  counts_.push_back(0);
}

void Writer::key(std::string_view name) {
  if (counts_.back()++ > 0) out_ += ',';
  new_line();
  quoted(name);
  out_ += layout_ == Layout::pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::close(char bracket) {
  // Must be read before the pop, after which back() would be the parent's count.
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  if (!empty) new_line();
  out_ += bracket;
}

void Writer::end_object() { close('}'); }

void Writer::end_array() { close(']'); }

void Writer::string(std::string_view text) {
  before_value();
  quoted(text);
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::integer(std::int64_t value) {
  before_value();
  out_ += fmt::format("{}", value);
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += fmt::format("{}", value);
}

void Writer::floating(double value) {
  before_value();
  out_ += format_float(value);
}

void Writer::value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      begin_object();
      for (const auto& [name, member] : value.items()) {
        key(name);
        this->value(member);
      }
      end_object();
      return;
    case nlohmann::json::value_t::array:
      begin_array();
      for (const auto& element : value) this->value(element);
      end_array();
      return;
    case nlohmann::json::value_t::string: string(value.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: boolean(value.get<bool>()); return;
    case nlohmann::json::value_t::number_integer: integer(value.get<std::int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: unsigned_integer(value.get<std::uint64_t>()); return;
    case nlohmann::json::value_t::number_float: floating(value.get<double>()); return;
    // Binary and discarded values are written as null, without recording a failure.
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: null(); return;
  }
}

void Writer::fail(std::string message) {
  if (!failure_) failure_ = std::move(message);
}

void Writer::quoted(std::string_view text) {
  if (!is_valid_utf8(text)) fail("text contains invalid UTF-8");
  out_.reserve(out_.size() + text.size() + 2);
  out_ += '"';
  // Runs of bytes that need no escape are appended whole: a text may be megabytes long.
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters.
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text.substr(run, at - run));
    // For a"b the run "a" is appended at index 1, the run restarts at 2, and the append after the
    // loop adds "b".
    run = at + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default: out_ += fmt::format("\\u{:04x}", c);
    }
  }
  out_.append(text.substr(run));
  out_ += '"';
}

}  // namespace quelto::json
