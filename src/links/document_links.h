#pragma once
// How a link written in a document names a file beside it. Only relative references resolve: a
// drive, a scheme, a network path or a rooted path never does.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quelto {

// The canonical folder holding a document; nothing for a blank tab or a folder that is gone.
std::optional<std::filesystem::path> canonical_document_folder(const std::filesystem::path& document);

// The reference part of a link: trimmed, cut at its first '#' (and then at its first '?' when
// `cut_query`). Nothing when empty, absolute in any form, or holding control characters (a NUL or
// line break would name another file than the one the user sees).
std::optional<std::string_view> relative_link_reference(std::string_view link, bool cut_query);

// The canonical path of an existing Markdown file that a relative link of `document` names.
std::optional<std::filesystem::path> resolve_md_link(const std::filesystem::path& document, std::string_view link);

// The canonical path of an existing file of any type that a relative link of `document` names; the
// link's query is not part of the name.
std::optional<std::filesystem::path> resolve_file_link(const std::filesystem::path& document, std::string_view link);

}  // namespace quelto
