#pragma once
// Splitting user-typed lists ("a, b ,, c").
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// The text cut at every occurrence of the separator, each part trimmed of Unicode white space at both
// ends, empty parts left out, in their order in the text.
std::vector<std::string> nonempty_trimmed_parts(std::string_view text, char32_t separator);

}  // namespace quelto
