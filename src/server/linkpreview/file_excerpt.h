#pragma once
// The short plain-text excerpts of the local-link preview card.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// The first 64 KiB of a file as text: UTF-8 when it is (a character cut at the end dropped, one
// leading BOM removed), else decoded with GB18030 as the fallback. Nothing when unreadable.
std::optional<std::string> read_text_head(const std::filesystem::path& path);

// At most 320 characters of a Markdown text's words: front matter, fenced code and the marks of
// headings, quotes, lists, task boxes, links, images, wiki links and emphasis left out.
std::string markdown_excerpt(std::string_view text);

// At most 320 characters of a text's words.
std::string plain_excerpt(std::string_view text);

}  // namespace quelto
