#pragma once
// Whether a path is a folder or lies below it: the one containment check that guards file access and
// classifies links.
#include <filesystem>

namespace quelto {

// How names compare: exactly (on this system two names that differ in case are two files), or
// without regard to case (a wiki vault follows the case rules of the system it was written on).
enum class NameCase { exact, folded };

// Whether `path` is `folder` or lies below it, compared whole component by whole component; a
// trailing separator of the folder names no component.
[[nodiscard]] bool path_is_within(const std::filesystem::path& folder, const std::filesystem::path& path,
                                  NameCase names = NameCase::exact);

}  // namespace quelto
