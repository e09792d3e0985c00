#pragma once
// Text forms of 64-bit floats: the shortest digits that read back to the same value.
#include <string>

namespace quelto::json {

// The form written into JSON: plain decimals for moderate magnitudes, an exponent for very large or
// very small ones, always with a fraction or an exponent ("1.0", "0.25", "1e16", "1.5e-7").
// Non-finite values have no JSON form and are written as "null".
std::string format_float(double value);

// The form quoted in error messages: always positional, never an exponent, with ".0" when integral
// ("3.0", "1000.0", "0.0000001").
std::string format_float_positional(double value);

}  // namespace quelto::json
