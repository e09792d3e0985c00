#pragma once
// Windows canonical paths come back in verbatim form (\\?\C:\docs\a.md, \\?\UNC\server\share\a.md).
// These give the plain form whenever it names the same file, so the paths the program keeps and shows
// read normally. The rules are pure text rules; on Linux no path has these prefixes and nothing changes.
#include <filesystem>

namespace quelto {

// A verbatim disk path (\\?\ and a drive letter) whose every component is an ordinary Windows file
// name and which needs at most 260 UTF-16 code units loses its \\?\ prefix; any other path, and any
// path that is not valid UTF-8, comes back unchanged.
std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path);

// strip_verbatim_prefix, and further \\?\UNC\server\share\... becomes \\server\share\... under the
// same name checks and a 260 UTF-16 code unit limit on the plain form.
std::filesystem::path simplify_verbatim_path(const std::filesystem::path& path);

// The canonical path in its plain form (simplify_verbatim_path); the path unchanged when it cannot be
// resolved.
std::filesystem::path resolved_path(const std::filesystem::path& path);

}  // namespace quelto
