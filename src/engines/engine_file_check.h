#pragma once
// What a mirror's answer must be before it is stored as an engine file. The engines' versions are
// pinned, so each file is known byte for byte: a mirror that answers 200 with its error page, a cut
// file (with or without a declared length) or another font counts as a failed mirror, never as the
// engine.
#include <filesystem>
#include <string_view>

namespace quelto {

// The body is the catalogue file of that name: its SHA-256 is one pinned for the name (one per
// published copy, where the mirrors' copies differ). The scripts whose pinned release cannot be had
// to take a digest from (pele.min.js, visimer's core.js and dom.js) pass on their form alone: UTF-8
// text without NUL bytes whose first character, after a byte-order mark and white space, is not "<".
// Any other name, and an empty body, never passes.
bool engine_file_verified(std::string_view name, std::string_view body);

// The file at the path holds what the cache keeps under the name: its digest is one pinned for the
// name, or for a file changed before it is stored (KaTeX's style sheet) the digest of its stored
// form. A path that is no regular file or cannot be read, and a name without a pinned digest, fail.
bool cached_engine_file_verified(const std::filesystem::path& path, std::string_view name);

}  // namespace quelto
