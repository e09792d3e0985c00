#pragma once
// Files that must never take another file's place (save guard copies, pasted files): the bytes go to
// a temporary file in the target folder, are flushed, and only then get the first free name of a
// numbered series. A file under a real name is therefore always whole, and none is ever overwritten.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quelto {

// The name of try number n: 0 for the plain name, then 1, 2, ... for the numbered ones on a clash.
using NameForTry = std::function<std::string(unsigned n)>;

// Writes `bytes` into `folder` under the first of name(0) .. name(last_try) that no entry holds yet,
// claimed atomically, so two writers never end up with one name. The folder must exist. The path
// written, or the operating system's message (also when every name is taken).
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_new_file(const std::filesystem::path& folder,
                                                                               std::string_view bytes,
                                                                               const NameForTry& name,
                                                                               unsigned last_try);

}  // namespace quelto
