#include "json/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quelto::json {
namespace {

// The written form stays positional while the decimal point lies in (kMinPlainPoint, kMaxPlainPoint]
// places from the first significant digit; beyond, it takes an exponent.
constexpr int kMaxPlainPoint = 16;
constexpr int kMinPlainPoint = -5;

struct ShortestDigits {
  bool negative = false;
  std::string digits;  // significant digits, no leading or trailing zeros (except "0")
  int point = 0;       // value = 0.digits * 10^point
};

ShortestDigits shortest_digits(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  ShortestDigits out;
  if (text.front() == '-') {
    out.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  out.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  return out;
}

// Digits laid out around the decimal point, without an exponent, with ".0" when integral.
std::string positional(const ShortestDigits& d) {
  const int length = static_cast<int>(d.digits.size());
  std::string out = d.negative ? "-" : "";
  if (d.point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - length), '0');
    out += ".0";
  } else if (d.point > 0) {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  }
  return out;
}

std::string with_exponent(const ShortestDigits& d) {
  std::string out = d.negative ? "-" : "";
  out += d.digits.front();
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += 'e';
  out += std::to_string(d.point - 1);
  return out;
}

}  // namespace

std::string format_float(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const ShortestDigits d = shortest_digits(value);
  if (d.point > kMinPlainPoint && d.point <= kMaxPlainPoint) return positional(d);
  return with_exponent(d);
}

std::string format_float_positional(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  return positional(shortest_digits(value));
}

}  // namespace quelto::json
