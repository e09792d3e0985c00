// HTML character references: the HTML5 named-reference table and the decoding of
// numeric references.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qolm {

struct NamedEntity {
  std::string_view reference;  // "&name;", the ampersand and semicolon included
  char32_t first;
  char32_t second;  // 0 when the reference stands for one code point
};

inline constexpr std::size_t kNamedEntityCount = 2125;

// Sorted by reference in byte order.
extern const std::array<NamedEntity, kNamedEntityCount> kNamedEntities;

// The entry for a whole reference such as "&copy;", or null.
const NamedEntity* lookup_named_entity(std::string_view reference);

// The code point of a numeric reference ("&#65;", "&#x41;"); a byte that is no digit
// of the base counts as 0. Values too large to be code points saturate above
// 0x10FFFF so the caller's replacement rule sees them.
char32_t numeric_reference_value(std::string_view reference);

// Whether `reference` is numeric: at least four bytes and "#" as its second byte.
bool is_numeric_reference(std::string_view reference);

// Code points that must never be written (0, surrogates, beyond Unicode) become U+FFFD.
char32_t sanitize_code_point(char32_t code_point);

}  // namespace qolm
