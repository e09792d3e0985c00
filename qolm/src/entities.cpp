/*
 * Resolves character references: named ones by binary search in a table, numeric ones by computing
 * their value and then replacing values that are no valid character. References are passed whole,
 * with their first and last delimiter bytes.
 */
#include "entities.h"

#include <algorithm>

namespace qolm {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// One past the last code point, also used as the result for anything larger.
constexpr char32_t kBeyondUnicode = 0x110000;

unsigned digit_value(char c, unsigned base) {
  unsigned value = 0;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  }
  return value;
}

}  // namespace

const NamedEntity* lookup_named_entity(std::string_view reference) {
  const auto* end = kNamedEntities.end();
  const auto* found = std::lower_bound(
      kNamedEntities.begin(), end, reference,
      [](const NamedEntity& entry, std::string_view key) { return entry.reference < key; });
  // lower_bound gives the first entry not below the key, so equality must still be tested; the
  // table has to stay sorted by reference.
  return found != end && found->reference == reference ? found : nullptr;
}

bool is_numeric_reference(std::string_view reference) {
  return reference.size() >= 4 && reference[1] == '#';
}

// Needs a reference that passed is_numeric_reference(), as it indexes unchecked. "&#x41;" leaves
// the digits "41", giving 4 * 16 + 1 = 65.
char32_t numeric_reference_value(std::string_view reference) {
  const bool hex = reference[2] == 'x' || reference[2] == 'X';
  const unsigned base = hex ? 16 : 10;
  std::string_view digits = reference.substr(hex ? 3 : 2);
  digits.remove_suffix(1);
  char32_t value = 0;
  for (char c : digits) {
    value = value * base + digit_value(c, base);
    // Returning early keeps a long digit string from wrapping around to a valid value.
    if (value >= kBeyondUnicode) return kBeyondUnicode;
  }
  return value;
}

char32_t sanitize_code_point(char32_t code_point) {
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (code_point == 0 || surrogate || code_point >= kBeyondUnicode) return kReplacement;
  return code_point;
}

}  // namespace qolm
