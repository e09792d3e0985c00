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

struct BlockUnit {
  std::size_t begin = 0;  // in the map's HTML
  std::size_t end = 0;
  std::uint32_t line = 0;  // the first `data-md-line` in the unit, else the previous unit's; 0 before any
  // Of the unit's bytes with its line numbers left out: a unit moved by lines added above it keeps it,
  // so that a page refreshed after a change keeps it and only renumbers its lines.
  std::uint32_t digest = 0;
};

struct MapHeading {
  std::uint32_t line = 0;  // the heading's own `data-md-line`, else the last one before it
  std::uint8_t level = 1;
  std::string text;  // without tags, entities decoded
};

// Invariant: units lie in order, do not overlap and cover the later part; their lines never decrease.
struct BlockMap {
  std::shared_ptr<const std::string> html;
  LaterBody later;  // of `html`
  std::vector<BlockUnit> units;
  std::vector<MapHeading> headings;  // of the whole body, in order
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

// {"generation":G,"head":digest,"units":[[line,bytes,digest],...],"headings":count}, and "mtime" and
// "size" of the file the text was rendered from when known (`source`): an editing page knows by them
// whether the text is the one it saved.
std::string block_map_json(const BlockMap& map, std::uint64_t generation, const std::optional<FileStamp>& source);

// The headings `first` to `end` (one past the last): [[line,level,"text"],...]. A page takes a long
// list in slices: a 50 MB document's 2 MB of headings in one answer held the page a tenth of a second.
std::string map_headings_json(const BlockMap& map, std::size_t first, std::size_t end);

// The units of `range` as the page takes them: per unit a header line "<index> <bytes>\n" and then
// its bytes, as views of the header text and the map's HTML.
LaterRecords unit_records(const BlockMap& map, UnitRange range);

// The text each unit of `range` shows, as find reads a page (`append_page_text`); units apart by a
// NUL (the engine writes none into a page).
std::string unit_texts(const BlockMap& map, UnitRange range);

}  // namespace quelto
