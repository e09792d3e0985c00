#pragma once
#include <string>
#include <string_view>

namespace quelto {

// `text` with every occurrence of `from` (left to right, not overlapping) replaced by `to`, in one
// pass. `from` must not be empty.
std::string replaced_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace quelto
