#pragma once
// A large document's page holds only the blocks near the screen. The body after the page's first
// screen is known to the page as a list of units (runs of whole top-level elements, each with the
// first source line it shows and its size); the page stands placeholders for them and asks for the
// units covering a line range as the reader comes near. The headings of the whole body come with the
// list, so that the outline and jumps need no element in the page.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/later_body.h"
#include "util/file_stamp.h"

namespace quelto {

// A rendered body at least this long is windowed: below it the page takes in the whole body (finding,
// printing and refreshing in place then work on the page as it stands), and a browser lays out and
// keeps that much at once well within a frame's budget per turn.
inline constexpr std::size_t kWindowedBodyBytes = 2 * 1024 * 1024;

// A unit is a run of whole top-level elements of the later part, its bounds chosen by their content
// alone (`block_map`): an edit that adds or drops bytes changes the units about it, and the units
// after it are those from before, their lines moved. So a unit may run across a piece's end; it is
// served as its elements only, without the pieces' tags (`unit_parts`).
struct BlockUnit {
  std::size_t begin = 0;  // in the map's HTML: where its first element begins
  std::size_t end = 0;    // where the next unit's begins, or the last piece ends
  std::uint32_t line = 0;  // the first `data-md-line` in the unit, else the previous unit's; 0 before any
  // Of the unit's bytes with each line number written as its distance from `line`, and how many the
  // bytes are without the digits of line numbers: a unit moved by lines added above it keeps both, so
  // that a page refreshed after a change keeps it and only renumbers its lines.
  std::uint32_t digest = 0;
  std::uint32_t bytes = 0;
};

struct MapHeading {
  std::uint32_t line = 0;  // the heading's own `data-md-line`, else the last one before it
  std::uint8_t level = 1;
  std::string text;  // without tags, entities decoded
};

// Invariant: the units cover the later part's pieces end to end and in order (the first begins at the
// first piece's start, each ends where the next begins, the last at the last piece's end), each holds
// at least one element, and their lines never decrease.
struct BlockMap {
  std::shared_ptr<const std::string> html;
  LaterBody later;  // of `html`
  std::vector<BodyPiece> pieces;  // of the later part
  std::vector<BlockUnit> units;
  std::vector<MapHeading> headings;  // of the whole body, in order
  std::size_t head_begin = 0;        // in `html`: where the body begins; the units' part begins at `later.begin`
  std::uint32_t head_digest = 0;     // of the body before the units, as `BlockUnit::digest`
};

BlockMap block_map(std::shared_ptr<const std::string> html, const LaterBody& later);

// The units that show lines `from` to `to`: from the first unit of the last line at or before
// `from` to the last unit whose line is at or before `to`; empty when `to` is below `from`.
struct UnitRange {
  std::size_t first = 0;
  std::size_t end = 0;  // one past the last
};
UnitRange units_covering(const BlockMap& map, std::uint32_t from, std::uint32_t to);

// The body before the units: the first screen the page was served with.
std::string_view head_html(const BlockMap& map);

// The HTML of unit `index`: what of it lies in the pieces, in order (one part, or more where it runs
// across a piece's end).
std::vector<std::string_view> unit_parts(const BlockMap& map, std::size_t index);

// {"generation":G,"head":digest,"units":[[line,bytes,digest],...],"headings":count} (a unit's `bytes`
// and `digest`: what a refresh compares), and "mtime" and "size" of the file the text was rendered
// from when known (`source`): an editing page knows by them whether the text is the one it saved.
std::string block_map_json(const BlockMap& map, std::uint64_t generation, const std::optional<FileStamp>& source);

// The headings `first` to `end` (one past the last): [[line,level,"text"],...]. A page takes a long
// list in slices: a 50 MB document's 2 MB of headings in one answer held the page a tenth of a second.
std::string map_headings_json(const BlockMap& map, std::size_t first, std::size_t end);

// The units of `range` as the page takes them: per unit a header line "<index> <bytes>\n" and then
// its parts' bytes, as views of the header text and the map's HTML.
LaterRecords unit_records(const BlockMap& map, UnitRange range);

// The text each unit of `range` shows, as find reads a page (`append_page_text`); units apart by a
// NUL (the engine writes none into a page).
std::string unit_texts(const BlockMap& map, UnitRange range);

}  // namespace quelto
