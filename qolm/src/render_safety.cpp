/*
 * Decides by name alone whether an element or attribute may be written. Elements are checked
 * against a deny list, so a name not on it passes; attributes must match an allowed form and then
 * clear a prefix test. Neither check keeps state.
 */
#include "render_safety.h"

#include <algorithm>
#include <array>

#include "char_class.h"

namespace qolm {
namespace {

// Entries must be lower case, since only the name being tested is lowered.
constexpr std::array<std::string_view, 27> kUnsafeElements = {
    "area",   "base",     "br",       "col",     "embed",    "frame",  "frameset", "hr",    "iframe",
    "img",    "input",    "link",     "meta",    "noembed",  "noframes", "noscript", "object", "plaintext",
    "script", "source",   "style",    "template", "textarea", "title",  "track",    "wbr",   "xmp"};

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) { return ascii_lower(a) == b; });
}

}  // namespace

bool is_safe_element_name(std::string_view name) {
  return std::none_of(kUnsafeElements.begin(), kUnsafeElements.end(),
                      [name](std::string_view unsafe) { return equals_ignoring_case(name, unsafe); });
}

bool is_safe_attribute_name(std::string_view name) {
  if (name.empty() || !(is_ascii_letter(name[0]) || name[0] == '_' || name[0] == ':')) return false;
  const bool name_chars = std::all_of(name.begin(), name.end(), [](char c) {
    return is_ascii_alnum(c) || c == '_' || c == '.' || c == ':' || c == '-';
  });
  // Only the first two letters count, so "once" is refused as well as "onclick".
  return name_chars && !(name.size() >= 2 && ascii_lower(name[0]) == 'o' && ascii_lower(name[1]) == 'n');
}

}  // namespace qolm
