#pragma once
// How a wiki-link target written in a document names a file.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quelto {

// The part of a link before its first "#".
std::string_view strip_link_fragment(std::string_view link);

// The extension of a reference's last component, as written: the text after its last '.', none when
// that component starts with its only '.'.
std::string_view link_extension(std::string_view reference);

// The path a wiki-link target names beside `document`, with ".md" appended unless the target
// already has a Markdown extension. Nothing for empty, drive-letter, rooted, UNC and URL targets,
// for targets holding control characters, and when the document's folder cannot be made canonical.
// The joined path need not exist.
std::optional<std::filesystem::path> resolve_new_md_path(const std::filesystem::path& document, std::string_view target);

// Whether a lower-case extension is one of the Markdown extensions.
bool is_markdown_extension(std::string_view lower_extension);

}  // namespace quelto
