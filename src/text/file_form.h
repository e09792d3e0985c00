#pragma once
// A document's new text written back in the form its file has, so that a save changes only the bytes
// of what the writer changed: the file's encoding, its byte-order mark and any malformed bytes
// outside the change stay.
#include <expected>
#include <string>
#include <string_view>

namespace quelto {

// The bytes of the valid UTF-8 `text` for a file that now holds `file_bytes`, in the form the file is
// read in (see read_text_fallback): UTF-8 for a file of valid UTF-8 or one with a UTF-8 byte-order
// mark, the mark kept; UTF-16 of the file's byte order for one with a UTF-16 mark, the mark first;
// gb18030 for any other. A file of valid UTF-8 gets `text` itself, not a copy. Any other keeps its
// own bytes where its text is unchanged, at its start and at its end: only the part between is
// written anew. An error names the first character of that part the form has no bytes for.
std::expected<std::string, std::string> in_file_form(std::string_view file_bytes, std::string text);

}  // namespace quelto
