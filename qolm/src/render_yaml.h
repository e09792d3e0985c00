// Reading the top-level scalar pairs of a YAML mapping (front matter, component
// properties) with libyaml's event parser.
#pragma once

#include <functional>
#include <string_view>

namespace qolm {

// Calls `pair(key, value)` for each top-level pair whose key and value are scalars, in
// document order. Pairs whose value is a sequence, a mapping or an alias are skipped. The walk stops
// at the first key that is not a scalar, at the end of the mapping or at a YAML error,
// keeping what was already reported; text that is not a mapping reports nothing.
void for_each_scalar_pair(std::string_view yaml,
                          const std::function<void(std::string_view key, std::string_view value)>& pair);

}  // namespace qolm
