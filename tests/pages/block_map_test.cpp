#include "pages/block_map.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pages/page_splice.h"
#include "renderer/render_pipeline.h"

namespace quelto {
namespace {

// A real-looking document: repeated headings with markup and entities, long lists of links, code.
std::string document_text(int sections) {
  std::string text;
  for (int s = 0; s < sections; ++s) {
    text += "## Usage & <b>options</b> `" + std::to_string(s) + "`\n\n";
    text += "Some [link](https://example.com/" + std::to_string(s) + ") and *text* to read &amp; more.\n\n";
    for (int item = 0; item < 20; ++item) text += "- [item " + std::to_string(item) + "](#usage) with words\n";
    text += "\n```\nfn main() { if a < b { go(); } }\n```\n\n";
  }
  return text;
}

struct Rendered {
  std::string text;
  std::shared_ptr<const std::string> html;
  BlockMap map;
};

Rendered rendered_text(std::string text) {
  Rendered r{.text = std::move(text)};
  r.html = std::make_shared<const std::string>(render_markdown_str(r.text).value());
  const auto later = later_body(*r.html, page_shape(*r.html));
  EXPECT_TRUE(later);
  if (later) r.map = block_map(r.html, *later);
  return r;
}

Rendered rendered(int sections) { return rendered_text(document_text(sections)); }

std::string unit_html(const BlockMap& map, std::size_t i) {
  std::string html;
  for (const std::string_view part : unit_parts(map, i)) html += part;
  return html;
}

// The units are runs of the later part's elements, in order, each named by the first line it shows:
// together they are the pieces' HTML without the pieces' tags, and some run across a piece's end.
// Every heading of the body is listed with its own line, level and text.
TEST(BlockMap, UnitsAndHeadingsOfTheWholeBody) {
  const Rendered r = rendered(1500);
  const BlockMap& map = r.map;
  ASSERT_GT(map.units.size(), 10u);
  std::string pieces;
  for (const BodyPiece& piece : map.pieces) pieces += r.html->substr(piece.begin, piece.end - piece.begin);
  std::string units;
  std::size_t across = 0;
  std::uint32_t before = 0;
  for (std::size_t i = 0; i < map.units.size(); ++i) {
    const std::string html = unit_html(map, i);
    units += html;
    across += unit_parts(map, i).size() > 1 ? 1 : 0;
    EXPECT_TRUE(html.starts_with("<h2") || html.starts_with("<p") || html.starts_with("<ul") || html.starts_with("<pre"))
        << html.substr(0, 40);
    EXPECT_LE(html.size(), 130u * 1024);
    EXPECT_GE(map.units[i].line, before);
    before = map.units[i].line;
    const std::size_t mark = html.find("data-md-line=\"");
    if (mark != std::string_view::npos) {
      EXPECT_EQ(std::to_string(map.units[i].line), html.substr(mark + 14, html.find('"', mark + 14) - mark - 14));
    }
  }
  EXPECT_EQ(units, pieces);
  EXPECT_GT(across, 0u);

  ASSERT_EQ(map.headings.size(), 1500u);
  const std::size_t sections_lines = 29;  // lines each section takes
  for (std::size_t s : {0u, 1u, 777u, 1499u}) {
    const MapHeading& heading = map.headings[s];
    EXPECT_EQ(heading.line, s * sections_lines + 1);
    EXPECT_EQ(heading.level, 2);
    EXPECT_EQ(heading.text, "Usage & options " + std::to_string(s));
  }
}

// The units asked for by lines hold those lines' blocks; odd ranges give nothing or the ends.
TEST(BlockMap, UnitsCoveringALineRange) {
  const Rendered r = rendered(1500);
  const BlockMap& map = r.map;
  for (const std::uint32_t line : {map.units[3].line, map.units[3].line + 5, 20000u, 40490u}) {
    const UnitRange range = units_covering(map, line, line);
    ASSERT_EQ(range.end - range.first, 1u) << line;
    std::string wanted = "data-md-line=\"" + std::to_string(line) + "\"";
    const std::string html = unit_html(map, range.first);
    if (map.units[range.first].line == line) {
      EXPECT_NE(html.find(wanted), std::string_view::npos) << line;
    }
    EXPECT_LE(map.units[range.first].line, line);
    if (range.first + 1 < map.units.size()) {
      EXPECT_GT(map.units[range.first + 1].line, line);
    }
  }
  struct Case {
    std::uint32_t from, to;
    std::size_t first, end;
  };
  const std::size_t count = map.units.size();
  for (const Case& c : {Case{10, 9, 0, 0}, Case{0, 0, 0, 0}, Case{0, UINT32_MAX, 0, count},
                        Case{map.units.back().line, UINT32_MAX, count - 1, count},
                        Case{map.units[2].line, map.units[4].line, 2, 5}}) {
    const UnitRange range = units_covering(map, c.from, c.to);
    EXPECT_EQ(range.first, c.first) << c.from << "-" << c.to;
    EXPECT_EQ(range.end, c.end) << c.from << "-" << c.to;
  }

  const LaterRecords records = unit_records(map, {2, 4});
  std::string joined;
  for (const std::string_view piece : records.pieces()) joined += piece;
  const std::string header = "2 " + std::to_string(unit_html(map, 2).size()) + "\n";
  EXPECT_TRUE(joined.starts_with(header + unit_html(map, 2) + "3 "));
}

// A unit as the page's list names it: its line, and the size and digest a refresh compares.
struct Listed {
  std::uint64_t line, size, digest;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> listed(const BlockMap& map) {
  std::vector<Listed> units;
  const nlohmann::json list = nlohmann::json::parse(block_map_json(map, 1, std::nullopt));
  for (const auto& unit : list.at("units")) {
    units.push_back({unit[0].get<std::uint64_t>(), unit[1].get<std::uint64_t>(), unit[2].get<std::uint64_t>()});
  }
  return units;
}

// A change log: small blocks of all lengths, many lines begin one.
std::string changelog_text(int releases) {
  std::string text;
  for (int r = releases; r > 0; --r) {
    const std::string n = std::to_string(r);
    text += "### v1." + n + "\n\n- Fixed [#" + n + "](https://github.com/example/issues/" + n + ") when input ends early\n";
    text += "- Added `--flag-" + n + "` (thanks @user" + n + ")\n\nReleased with build " + n;
    for (int word = 0; word < r * 7 % 31; ++word) text += " and more";
    text += ".\n\n";
  }
  return text;
}

// An edit near the top that adds or drops lines moves every later unit's lines, and yet, from a few
// units after the edited one on, the list names the units as before but for their lines, also where
// their line numbers gained or lost a digit: a page refreshed after the change keeps them. The unit
// edited is named anew, even when only its lines changed (a blank line added): its blocks' lines
// moved apart, and renumbered as a whole they would name the wrong lines.
TEST(BlockMap, UnitsAfterAnEditAreListedAsBeforeButForTheirLines) {
  const Rendered before = rendered_text(changelog_text(6000));
  // A line added above gives this block's line number a digit.
  ASSERT_NE(before.html->find("data-md-line=\"9999\""), std::string::npos);
  const std::string release = "### v1.5700\n";  // the 300th from the top, 7 lines each
  const std::uint32_t edited_line = 7 * 300 + 1;
  struct Case {
    std::string line;      // added before the release's heading
    std::int64_t added;    // times
    std::int64_t dropped;  // lines of the release dropped after its heading
  };
  for (const Case& c : {Case{"An added line.\n", 1, 0}, Case{"An added line.\n", 20, 0}, Case{"\n", 1, 0}, Case{"", 0, 2}}) {
    std::string text = before.text;
    const std::size_t heading_end = text.find(release) + release.size();
    std::size_t drop_end = heading_end;
    for (std::int64_t line = 0; line < c.dropped; ++line) drop_end = text.find('\n', drop_end) + 1;
    text.erase(heading_end, drop_end - heading_end);
    for (std::int64_t line = 0; line < c.added; ++line) text.insert(heading_end - release.size(), c.line);
    const Rendered after = rendered_text(text);
    const std::int64_t moved = c.added - c.dropped;
    EXPECT_EQ(after.map.head_digest, before.map.head_digest);

    const std::vector<Listed> old_units = listed(before.map);
    const std::vector<Listed> new_units = listed(after.map);
    const std::size_t edited = units_covering(after.map, edited_line, edited_line).first;
    ASSERT_GT(new_units.size(), edited + 10);
    EXPECT_NE(new_units[edited].digest, old_units[edited].digest) << moved << " lines";
    std::size_t alike = 0;
    for (; alike < std::min(old_units.size(), new_units.size()); ++alike) {
      Listed was = old_units[old_units.size() - 1 - alike];
      was.line = static_cast<std::uint64_t>(static_cast<std::int64_t>(was.line) + moved);
      if (new_units[new_units.size() - 1 - alike] != was) break;
    }
    EXPECT_GE(alike + edited + 3, new_units.size())
        << moved << " lines: " << alike << " alike of " << new_units.size() << " after the edited unit " << edited;
  }
}

// Find reads each unit's text: no tags, entities decoded, blocks apart.
TEST(BlockMap, UnitTextsAsThePageShowsThem) {
  const Rendered r = rendered(1500);
  const std::string texts = unit_texts(r.map, {0, r.map.units.size()});
  EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(texts, '\0')), r.map.units.size() - 1);
  EXPECT_EQ(texts.find("<li"), std::string::npos);
  EXPECT_NE(texts.find("if a < b { go(); }"), std::string::npos);
  EXPECT_NE(texts.find("item 19 with words\n"), std::string::npos);
  EXPECT_NE(texts.find("text to read & more."), std::string::npos);

  // A slice is those units' texts as the whole has them.
  ASSERT_GE(r.map.units.size(), 4u);
  std::vector<std::string> parts{""};
  for (const char c : texts) c ? parts.back() += c : parts.emplace_back();
  EXPECT_EQ(unit_texts(r.map, {2, 4}), parts[2] + '\0' + parts[3]);
  EXPECT_EQ(unit_texts(r.map, {r.map.units.size() - 1, SIZE_MAX}), parts.back());
}

// The list names the stamp of the file its text was rendered from when that is known, and only then;
// its headings come apart, in slices by index.
TEST(BlockMap, ListAndItsHeadingsInSlices) {
  const Rendered r = rendered(1500);
  const auto list = nlohmann::json::parse(block_map_json(r.map, 7, FileStamp{.mtime_ms = 1234, .size = 56}));
  EXPECT_EQ(list["generation"], 7);
  EXPECT_EQ(list["mtime"], 1234);
  EXPECT_EQ(list["size"], 56);
  EXPECT_EQ(list["headings"], 1500);
  EXPECT_EQ(list["units"].size(), r.map.units.size());
  EXPECT_FALSE(nlohmann::json::parse(block_map_json(r.map, 7, std::nullopt)).contains("mtime"));

  EXPECT_EQ(nlohmann::json::parse(map_headings_json(r.map, 777, 779)),
            nlohmann::json::parse(R"([[22534,2,"Usage & options 777"],[22563,2,"Usage & options 778"]])"));
  EXPECT_EQ(nlohmann::json::parse(map_headings_json(r.map, 1499, 5000)).size(), 1u);
  EXPECT_EQ(map_headings_json(r.map, 1500, 1600), "[]");
}

}  // namespace
}  // namespace quelto
