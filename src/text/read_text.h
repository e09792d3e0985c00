#pragma once
// Reading documents: whole files, UTF-8 when they are, else the Encoding Standard's decode with
// gb18030 as the fallback encoding.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quelto {

// All bytes of the file, or the operating system's message (missing, unreadable, a folder).
[[nodiscard]] std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path);

using LogLine = std::function<void(std::string_view)>;

// The file's text as UTF-8. Valid UTF-8 is returned as it is, less one leading byte-order mark;
// anything else goes whole through decode_with_gb18030_fallback. Fails only when the file cannot be
// read. Writes its steps to the debug log, or to `log` where one is given.
[[nodiscard]] std::expected<std::string, std::string> read_text_fallback(const std::filesystem::path& path);
[[nodiscard]] std::expected<std::string, std::string> read_text_fallback(const std::filesystem::path& path,
                                                                         const LogLine& log);

// The same text of bytes already read.
std::string document_text(std::string bytes);

}  // namespace quelto
