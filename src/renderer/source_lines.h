#pragma once
// The source-line pass: one walk over the lines of a document's Markdown that writes a marker, a
// comment line "<!--__QUELTO_SL:N__-->", before every line where the engine begins a block (the
// HTML passes turn each into a data-md-line attribute), and takes the footnote definitions out.
// The marker writer mirrors the engine's rules for what may interrupt a paragraph, so a marker
// never splits a block.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/footnotes.h"

namespace quelto {

// The two ends of a marker, around its line number.
inline constexpr std::string_view kSourceLineMarkerOpen = "<!--__QUELTO_SL:";
inline constexpr std::string_view kSourceLineMarkerClose = "__-->";

// Facts about the Markdown that spare the HTML passes searches that cannot find anything.
struct TextFacts {
  // Without a "<" the engine's HTML holds only its own tags: it escapes every "<" of text and of
  // attribute values.
  bool holds_less_than = false;
  // "![[" or a typed "<x-wikiembed": the only ways to a wiki embed element.
  bool may_hold_wikiembeds = false;
};

TextFacts text_facts(std::string_view markdown);

// What the source-line pass makes of a text.
struct MarkedText {
  std::string text;                 // the lines with marker lines inserted, joined with "\n", no final one
  std::vector<Footnote> footnotes;  // the definitions taken out, in order of first definition
  TextFacts facts;                  // of the text as given
};

enum class FootnoteDefinitionLines {
  taken_out,  // read and written as empty lines, collected as footnotes
  kept,       // text like any other
};

// The marker before line i (from 0) carries line_base + 1 + i.
MarkedText mark_source_lines(std::string_view text, std::int64_t line_base, FootnoteDefinitionLines definitions);

// The marked text alone, every line kept.
std::string inject_source_lines(std::string_view text, std::int64_t line_base);

// The lines (from 1) of a whole document before which its render writes a marker, ascending: where
// the blocks that carry a data-md-line attribute on its page begin.
std::vector<std::uint64_t> block_start_lines(std::string_view text);

}  // namespace quelto
