#pragma once
// Footnotes: definitions are cut out of the Markdown before the engine sees it (line count kept),
// and after rendering the references are linked and a footnote section is appended.
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// Reads a text line by line (as SourceLines splits it) and tells which lines belong to footnote
// definitions, which the engine must read as empty lines; collects the footnotes on the way.
//
// Invariant: `open_` is the last definition read, while its continuation lines may still follow;
// `footnotes_` holds the first definition of each label read before it, and `labels_` exactly
// their labels.
class FootnoteDefinitions {
 public:
  // Whether `line`, the next line of the text, is a definition line or one of its continuations.
  bool take(std::string_view line);
  // The footnotes, in order of first definition, once every line was taken.
  std::vector<Footnote> finish() &&;

 private:
  void close_open();

  FenceState fence_;
  std::optional<Footnote> open_;
  std::vector<Footnote> footnotes_;
  // Thousands of footnotes take their entries from one block of memory, not one allocation each.
  std::pmr::monotonic_buffer_resource labels_memory_;
  std::pmr::unordered_set<std::string> labels_{&labels_memory_};
};

ExtractedFootnotes extract_footnotes(std::string_view text);

}  // namespace quelto
