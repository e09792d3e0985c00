#pragma once
// The HTML output file: with "MD_HTML_OUTPUT" (or "MD_HTML" set to "1") every successful render of
// the first document is also written out as a standalone page.
#include <filesystem>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// "MD_HTML_OUTPUT" when set and not empty; else, when "MD_HTML" is exactly "1", the document with the
// extension "html"; else none.
std::optional<std::filesystem::path> html_output_target(const std::optional<std::string>& md_html_output,
                                                        const std::optional<std::string>& md_html,
                                                        const std::filesystem::path& document);

// Assembles the standalone page of the rendered document (every script inlined, no live reload) and
// replaces the file with it.
[[nodiscard]] std::expected<void, std::string> write_html_output(const std::filesystem::path& target,
                                                                 std::string_view html);

}  // namespace quelto
