#pragma once
// The order of extension versions ("1.10" after "1.9", "2.0.0-rc1" before "2.0.0") and the shape of a
// file path inside a store bundle.
#include <compare>
#include <string_view>

namespace quelto {

// Dot-separated numbers (a piece that is not a number counts 0, a missing one 0), then a suffix after
// the first "-" or "+": a side with a suffix is lower than the same numbers without; two suffixes
// compare bytewise. Both texts are trimmed first.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// a is greater than b by compare_versions.
bool version_newer(std::string_view a, std::string_view b);

// A sort order, newest first; equal versions are not ordered, so a stable sort keeps them as given.
bool newest_version_first(std::string_view a, std::string_view b);

// 1 to 128 bytes of "/"-separated segments, each 1 to 64 bytes of ASCII letters, digits, ".", "_" and
// "-", and neither "." nor "..".
bool is_valid_bundle_path(std::string_view path);

}  // namespace quelto
