#include "pages/block_map.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>

#include "pages/page_splice.h"
#include "pages/page_text.h"
#include "renderer/html_text.h"
#include "json/writer.h"

namespace quelto {

namespace {

constexpr std::string_view kLineAttr = "data-md-line=\"";

// The line numbers written into the HTML, by offset: where each attribute stands and its value.
struct LineMarks {
  std::vector<std::size_t> at;
  std::vector<std::uint32_t> line;

  // The last line marked before `offset`; `fallback` when none is.
  std::uint32_t before(std::size_t offset, std::uint32_t fallback) const {
    const auto after = std::ranges::lower_bound(at, offset);
    if (after == at.begin()) return fallback;
    return line[static_cast<std::size_t>(after - at.begin()) - 1];
  }
};

LineMarks line_marks(std::string_view html, std::size_t begin, std::size_t end) {
  LineMarks marks;
  for (std::size_t at = html.find(kLineAttr, begin); at < end; at = html.find(kLineAttr, at + 1)) {
    const std::size_t value = at + kLineAttr.size();
    std::uint32_t line = 0;
    const auto [stop, error] = std::from_chars(html.data() + value, html.data() + std::min(end, value + 10), line);
    if (error != std::errc() || stop == html.data() + value) continue;
    marks.at.push_back(at);
    marks.line.push_back(line);
  }
  return marks;
}

// FNV-1a over the HTML, the digits of every line number skipped.
std::uint32_t digest_of(std::string_view html) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t at = 0; at < html.size(); ++at) {
    hash = (hash ^ static_cast<unsigned char>(html[at])) * 16777619u;
    if (html[at] == '"' && at + 1 >= kLineAttr.size() && html.substr(at + 1 - kLineAttr.size(), kLineAttr.size()) == kLineAttr) {
      while (at + 1 < html.size() && std::isdigit(static_cast<unsigned char>(html[at + 1])) != 0) ++at;
    }
  }
  return hash;
}

std::vector<MapHeading> headings_of(std::string_view html, std::size_t begin, std::size_t end, const LineMarks& marks) {
  std::vector<MapHeading> headings;
  for (std::size_t at = html.find("<h", begin); at < end; at = html.find("<h", at + 2)) {
    const char digit = at + 2 < end ? html[at + 2] : '\0';
    const char after = at + 3 < end ? html[at + 3] : '\0';
    if (digit < '1' || digit > '6' || (after != '>' && after != ' ')) continue;
    const std::size_t open_end = find_tag_close(html, at);
    if (open_end == std::string_view::npos || open_end >= end) break;
    const std::string closing = std::string("</h") + digit + ">";
    const std::size_t close = html.find(closing, open_end);
    if (close == std::string_view::npos || close >= end) break;
    std::string text;
    append_page_text(text, html.substr(open_end + 1, close - open_end - 1));
    std::ranges::replace(text, '\n', ' ');
    headings.push_back({.line = marks.before(open_end, 0), .level = static_cast<std::uint8_t>(digit - '0'),
                        .text = std::move(text)});
    at = close;
  }
  return headings;
}

}  // namespace

BlockMap block_map(std::shared_ptr<const std::string> html, const LaterBody& later) {
  BlockMap map;
  map.html = std::move(html);
  map.later = later;
  const std::string_view text = *map.html;
  const PageShape shape = page_shape(text);
  const std::size_t body_begin = shape.body_open_end.value_or(0);
  const LineMarks marks = line_marks(text, body_begin, later.end);
  map.headings = headings_of(text, body_begin, later.end, marks);
  map.head_digest = digest_of(text.substr(body_begin, later.begin - body_begin));
  std::uint32_t line = marks.before(later.begin, 0);
  // A unit is a piece of the body (tens of KB): the page keeps an element for every unit, held or
  // not, and units the size of the later part's records (8 KB) made that ten thousand elements for a
  // 50 MB document, whose first layout alone held the page for a tenth of a second.
  for (const BodyPiece& piece : later_pieces(text, later)) {
    const std::string_view unit = text.substr(piece.begin, piece.end - piece.begin);
    const auto first = std::ranges::lower_bound(marks.at, piece.begin);
    if (first != marks.at.end() && *first < piece.end) {
      line = std::max(line, marks.line[static_cast<std::size_t>(first - marks.at.begin())]);
    }
    map.units.push_back({.begin = piece.begin, .end = piece.end, .line = line, .digest = digest_of(unit)});
  }
  assert(std::ranges::is_sorted(map.units, {}, &BlockUnit::line));
  return map;
}

UnitRange units_covering(const BlockMap& map, std::uint32_t from, std::uint32_t to) {
  if (to < from || map.units.empty()) return {};
  const auto line_above = [](std::uint32_t line, const BlockUnit& unit) { return line < unit.line; };
  auto first = std::upper_bound(map.units.begin(), map.units.end(), from, line_above);
  if (first != map.units.begin()) {
    // The first of the units showing that line (a unit without a line of its own goes on showing it).
    const std::uint32_t shown = std::prev(first)->line;
    first = std::ranges::lower_bound(map.units, shown, {}, &BlockUnit::line);
  }
  const auto end = std::upper_bound(first, map.units.end(), to, line_above);
  return {.first = static_cast<std::size_t>(first - map.units.begin()),
          .end = static_cast<std::size_t>(std::max(first, end) - map.units.begin())};
}

std::string block_map_json(const BlockMap& map, std::uint64_t generation, const std::optional<FileStamp>& source) {
  json::Writer out(json::Layout::compact);
  out.begin_object();
  out.key("generation");
  out.unsigned_integer(generation);
  if (source) {
    out.key("mtime");
    out.unsigned_integer(source->mtime_ms);
    out.key("size");
    out.unsigned_integer(source->size);
  }
  out.key("head");
  out.unsigned_integer(map.head_digest);
  out.key("units");
  out.begin_array();
  for (const BlockUnit& unit : map.units) {
    out.begin_array();
    out.unsigned_integer(unit.line);
    out.unsigned_integer(unit.end - unit.begin);
    out.unsigned_integer(unit.digest);
    out.end_array();
  }
  out.end_array();
  out.key("headings");
  out.unsigned_integer(map.headings.size());
  out.end_object();
  return out.take();
}

std::string map_headings_json(const BlockMap& map, std::size_t first, std::size_t end) {
  json::Writer out(json::Layout::compact);
  out.begin_array();
  for (std::size_t i = first; i < end && i < map.headings.size(); ++i) {
    out.begin_array();
    out.unsigned_integer(map.headings[i].line);
    out.unsigned_integer(map.headings[i].level);
    out.string(map.headings[i].text);
    out.end_array();
  }
  out.end_array();
  // The rendered text is UTF-8 throughout, and so is every heading cut from it at its tags.
  assert(!out.failure());
  return out.take();
}

LaterRecords unit_records(const BlockMap& map, UnitRange range) {
  LaterRecords records;
  const std::string_view text = *map.html;
  for (std::size_t i = range.first; i < range.end && i < map.units.size(); ++i) {
    const BlockUnit& unit = map.units[i];
    records.headers += std::to_string(i) + ' ' + std::to_string(unit.end - unit.begin) + '\n';
    records.header_ends.push_back(records.headers.size());
    records.units.push_back(text.substr(unit.begin, unit.end - unit.begin));
  }
  return records;
}

std::string unit_texts(const BlockMap& map, UnitRange range) {
  std::string texts;
  const std::string_view html = *map.html;
  for (std::size_t i = range.first; i < range.end && i < map.units.size(); ++i) {
    if (i != range.first) texts += '\0';
    append_page_text(texts, html.substr(map.units[i].begin, map.units[i].end - map.units[i].begin));
  }
  return texts;
}

}  // namespace quelto
