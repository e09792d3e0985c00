#pragma once
// Source-line markers: a comment line "<!--__QUELTO_SL:N__-->" before every line where the engine
// begins a block, later turned into data-md-line attributes. The writer mirrors the engine's rules
// for what may interrupt a paragraph, so a marker never splits a block.
#include <cstdint>
#include <string>
#include <string_view>

#include "renderer/footnotes.h"

namespace quelto {

// The lines of `text` with marker lines inserted, joined with "\n", without a final line feed.
// The marker before line i (from 0) carries line_base + 1 + i. With `footnote_definitions`, every
// line it takes is written and read as an empty line: definitions leave in the same walk. With
// `less_than_or_exclamation`, tells whether the text holds "<" or "!", as the walk saw on its way.
std::string inject_source_lines(std::string_view text, std::int64_t line_base,
                                FootnoteDefinitionReader* footnote_definitions = nullptr,
                                bool* less_than_or_exclamation = nullptr);

}  // namespace quelto
