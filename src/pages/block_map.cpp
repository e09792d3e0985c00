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

// Unit sizes, in bytes without the digits of line numbers: at the least kLeastUnitBytes (the page
// keeps an element for every unit, held or not: units the size of the later part's records, 8 KB,
// made ten thousand elements for a 50 MB document, whose first layout alone held the page a tenth of
// a second); past that a unit ends before an element that its own bytes choose, one in about
// kCutSpread bytes; kMostUnitBytes at the most, unless one element is longer. A page puts a unit in
// at once: on two cores the parse, style and layout of a unit of 64 KB took 50-60 ms.
constexpr std::uint32_t kLeastUnitBytes = 16 * 1024;
constexpr std::uint32_t kCutSpread = 16 * 1024;
constexpr std::uint32_t kMostUnitBytes = 64 * 1024;

// FNV-1a.
struct Fnv {
  std::uint32_t hash = 2166136261u;

  void add(std::string_view bytes) {
    for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  }
  void add(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((value >> shift) & 0xffu)) * 16777619u;
  }
};

// Of a run of HTML, as `BlockUnit::digest` and `BlockUnit::bytes` are of a unit, each line number
// written as its distance from the run's first (`line`, none when the run has no line number).
struct RunDigest {
  std::uint32_t hash = 0;
  std::uint32_t bytes = 0;
  std::optional<std::uint32_t> line;
};

// `mark`: the first of `marks` at or after `begin`; left at the first after `end`.
RunDigest run_digest(std::string_view html, std::size_t begin, std::size_t end, const LineMarks& marks,
                     std::size_t& mark) {
  Fnv fnv;
  RunDigest digest;
  std::size_t at = begin;
  for (; mark < marks.at.size() && marks.at[mark] < end; ++mark) {
    const std::size_t value = marks.at[mark] + kLineAttr.size();
    fnv.add(html.substr(at, value - at));
    if (!digest.line) digest.line = marks.line[mark];
    fnv.add(marks.line[mark] - *digest.line);
    digest.bytes += static_cast<std::uint32_t>(value - at);
    at = value;
    while (at < end && std::isdigit(static_cast<unsigned char>(html[at])) != 0) ++at;
  }
  fnv.add(html.substr(at, end - at));
  digest.bytes += static_cast<std::uint32_t>(end - at);
  digest.hash = fnv.hash;
  return digest;
}

// Whether a unit may end before an element of this digest: as likely as the element is long, by
// kCutSpread, the hash's bits mixed first (FNV's low bits mix poorly).
bool cuts_before(const RunDigest& element) {
  std::uint32_t mixed = element.hash;
  mixed = (mixed ^ (mixed >> 16)) * 0x85ebca6bu;
  mixed = (mixed ^ (mixed >> 13)) * 0xc2b2ae35u;
  mixed ^= mixed >> 16;
  return std::uint64_t{mixed} * kCutSpread < std::uint64_t{element.bytes} << 32;
}

// A unit being made of its elements: its digest mixes each element's with the element's first line
// as a distance from the unit's, so that alike units show alike lines.
struct UnitMaker {
  BlockUnit unit;
  Fnv fnv;
  bool lined = false;  // whether `unit.line` is an element's of the unit yet

  void add(const RunDigest& element) {
    if (element.line && !lined) {
      unit.line = std::max(unit.line, *element.line);
      lined = true;
    }
    fnv.add(element.hash);
    fnv.add(element.line ? *element.line - unit.line : UINT32_MAX);
    unit.bytes += element.bytes;
  }
};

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
  map.pieces = later_pieces(*map.html, later);
  const std::string_view text = *map.html;
  const PageShape shape = page_shape(text);
  const std::size_t body_begin = shape.body_open_end.value_or(0);
  const LineMarks marks = line_marks(text, body_begin, later.end);
  map.headings = headings_of(text, body_begin, later.end, marks);
  auto mark = static_cast<std::size_t>(std::ranges::lower_bound(marks.at, body_begin) - marks.at.begin());
  map.head_begin = body_begin;
  map.head_digest = run_digest(text, body_begin, later.begin, marks, mark).hash;

  // `mark` stands at the later part's first line number now, and goes on with the elements.
  std::optional<UnitMaker> maker;
  const auto end_unit = [&](std::size_t at) {
    maker->unit.end = at;
    maker->unit.digest = maker->fnv.hash;
    map.units.push_back(maker->unit);
  };
  std::uint32_t line = marks.before(later.begin, 0);
  for_each_later_element(text, map.pieces, [&](const LaterElement& element) {
    const RunDigest digest = run_digest(text, element.begin, element.end, marks, mark);
    if (maker && maker->unit.bytes > 0 &&
        (maker->unit.bytes + digest.bytes > kMostUnitBytes || (maker->unit.bytes >= kLeastUnitBytes && cuts_before(digest)))) {
      line = maker->unit.line;
      end_unit(element.begin);
      maker.reset();
    }
    if (!maker) maker = UnitMaker{.unit = {.begin = element.begin, .line = line}};
    maker->add(digest);
  });
  if (maker) end_unit(map.pieces.back().end);
  assert(map.units.empty() || (map.units.front().begin == map.pieces.front().begin && map.units.back().end == map.pieces.back().end));
  assert(std::ranges::adjacent_find(map.units, [](const BlockUnit& a, const BlockUnit& b) {
           return a.end != b.begin || a.begin >= b.begin || a.line > b.line;
         }) == map.units.end());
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
    out.unsigned_integer(unit.bytes);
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

std::string_view head_html(const BlockMap& map) {
  return std::string_view(*map.html).substr(map.head_begin, map.later.begin - map.head_begin);
}

std::vector<std::string_view> unit_parts(const BlockMap& map, std::size_t index) {
  const BlockUnit& unit = map.units.at(index);
  std::vector<std::string_view> parts;
  auto piece = std::ranges::upper_bound(map.pieces, unit.begin, {}, &BodyPiece::end);
  for (; piece != map.pieces.end() && piece->begin < unit.end; ++piece) {
    const std::size_t begin = std::max(piece->begin, unit.begin);
    const std::size_t end = std::min(piece->end, unit.end);
    if (begin < end) parts.push_back(std::string_view(*map.html).substr(begin, end - begin));
  }
  return parts;
}

LaterRecords unit_records(const BlockMap& map, UnitRange range) {
  LaterRecords records;
  for (std::size_t i = range.first; i < range.end && i < map.units.size(); ++i) {
    const std::vector<std::string_view> parts = unit_parts(map, i);
    std::size_t bytes = 0;
    for (const std::string_view part : parts) bytes += part.size();
    records.add(std::to_string(i) + ' ' + std::to_string(bytes) + '\n', parts);
  }
  return records;
}

std::string unit_texts(const BlockMap& map, UnitRange range) {
  std::string texts;
  for (std::size_t i = range.first; i < range.end && i < map.units.size(); ++i) {
    if (i != range.first) texts += '\0';
    const std::vector<std::string_view> parts = unit_parts(map, i);
    // Read whole, as the page reads the unit: a block's text goes on after a line break.
    if (parts.size() == 1) {
      append_page_text(texts, parts.front());
    } else {
      std::string joined;
      for (const std::string_view part : parts) joined += part;
      append_page_text(texts, joined);
    }
  }
  return texts;
}

}  // namespace quelto
