#pragma once
// Footnotes: definitions are cut out of the Markdown before the engine sees it (line count kept),
// and after rendering the references are linked and a footnote section is appended.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/label_numbers.h"
#include "renderer/line_scan.h"

namespace quelto {

struct Footnote {
  std::string label;
  std::string content;  // continuation lines joined with "\n"
};

struct ExtractedFootnotes {
  std::string text;                 // every definition line blanked, same number of lines
  std::vector<Footnote> footnotes;  // in order of first definition; number = position + 1
};

// Reads a text line by line (as SourceLineCursor splits it) and tells which lines belong to footnote
// definitions, which the engine must read as empty lines; collects the footnotes on the way. The
// text must outlive the reader.
class FootnoteDefinitionReader {
 public:
  // Whether `line`, the next line of the text, is a definition line or one of its continuations.
  bool take(std::string_view line) {
    // Most lines are empty or start with a character that begins neither a definition ("[^") nor a
    // fence line (white space, "`" or "~"): while no definition is open, they are answered here.
    if (!open_ && (line.empty() || starts_plain(line[0]))) return false;
    return take_line(line);
  }
  // The footnotes, in order of first definition, once every line was taken.
  std::vector<Footnote> finish();
  // After `finish`: each footnote's number by its label, the labels viewed in the text.
  const LabelNumbers& numbers() const { return numbers_; }

 private:
  static bool starts_plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte < 0x80 && c != '[' && c != '`' && c != '~';
  }
  bool take_line(std::string_view line);
  void close_open();

  FenceState fence_;
  std::optional<Footnote> open_;  // the definition whose continuation lines may follow
  std::string_view open_label_;   // its label in the text
  // Every definition so far, later ones of a label too: they are told apart at the end, in one
  // pass over a table of the right size rather than a lookup per definition during the walk.
  std::vector<Footnote> definitions_;
  std::vector<std::string_view> labels_;  // their labels in the text
  LabelNumbers numbers_;
};

ExtractedFootnotes extract_footnotes(std::string_view text);

// Links "[^label]" references and appends the section before the first "</body>"; called with a
// non-empty list. A caller that knows where that "</body>" is (or that there is none: npos) passes
// it as `body_end`, sparing a search through the whole document.
std::string append_footnotes(std::string html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks,
                             std::optional<std::size_t> body_end = std::nullopt);

// `append_footnotes` for HTML whose references are linked already (`StreamedReferenceLinks`): only
// the section is placed.
std::string append_footnote_section(std::string html, const std::vector<Footnote>& footnotes, bool hard_soft_breaks,
                                    std::optional<std::size_t> body_end = std::nullopt);

}  // namespace quelto
