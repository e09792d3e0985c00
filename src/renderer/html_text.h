#pragma once
// Small text operations on rendered HTML that the pipeline, page assembly and export share.
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// Decodes only "&lt;", "&gt;", "&quot;", "&#39;" and then "&amp;".
std::string unescape_html_text(std::string_view text);

// Drops the characters # * ` ~ _ [ ] ( ) > ! | and collapses white space to single spaces.
std::string strip_markdown_marks(std::string_view text);

// The HTML with `insertion` placed right before the first (or last) occurrence of `tag`.
std::optional<std::string> insert_before_tag(std::string_view html, std::string_view tag, std::string_view insertion,
                                             bool last);

// The HTML with `insertion` placed right after the "<body ...>" start tag; unchanged without one.
std::string insert_after_body_open(std::string_view html, std::string_view insertion);

// Offset of the ">" that closes a tag, searching from `from` and skipping quoted attribute values
// (in which ">" is text); npos when there is none.
std::size_t find_tag_close(std::string_view html, std::size_t from);

// Offset just after the ">" of the first "<body" start tag.
std::optional<std::size_t> body_content_start(std::string_view html);

}  // namespace quelto
