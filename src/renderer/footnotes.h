#pragma once
// Footnotes: definitions are cut out of the Markdown before the engine sees it (line count kept),
// and after rendering the references are linked and a footnote section is appended.
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

struct Footnote {
  std::string label;
  std::string content;  // continuation lines joined with "\n"
};

struct ExtractedFootnotes {
  std::string text;                 // every definition line blanked, same number of lines
  std::vector<Footnote> footnotes;  // in order of first definition; number = position + 1
};

// The footnotes of a text and where their definition lines begin (ascending): the engine must read
// those lines as empty ones.
struct FootnoteDefinitions {
  std::vector<Footnote> footnotes;  // as in ExtractedFootnotes
  std::vector<std::size_t> line_starts;
};

FootnoteDefinitions find_footnote_definitions(std::string_view text);

ExtractedFootnotes extract_footnotes(std::string_view text);

// Links "[^label]" references and appends the section; called with a non-empty list.
std::string append_footnotes(std::string html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks);

}  // namespace quelto
