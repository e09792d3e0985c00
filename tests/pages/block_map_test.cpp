#include "pages/block_map.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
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

Rendered rendered(int sections) {
  Rendered r{.text = document_text(sections)};
  r.html = std::make_shared<const std::string>(render_markdown_str(r.text).value());
  const auto later = later_body(*r.html, page_shape(*r.html));
  EXPECT_TRUE(later);
  if (later) r.map = block_map(r.html, *later);
  return r;
}

std::string_view unit_html(const BlockMap& map, std::size_t i) {
  return std::string_view(*map.html).substr(map.units[i].begin, map.units[i].end - map.units[i].begin);
}

// The units are the later part's pieces, in order, each named by the first line it shows; every
// heading of the body is listed with its own line, level and text.
TEST(BlockMap, UnitsAndHeadingsOfTheWholeBody) {
  const Rendered r = rendered(1500);
  const BlockMap& map = r.map;
  ASSERT_GT(map.units.size(), 20u);
  EXPECT_EQ(map.units.front().begin, map.later.begin);
  std::uint32_t before = 0;
  for (std::size_t i = 0; i < map.units.size(); ++i) {
    const std::string_view html = unit_html(map, i);
    EXPECT_GE(map.units[i].line, before);
    before = map.units[i].line;
    const std::size_t mark = html.find("data-md-line=\"");
    if (mark != std::string_view::npos) {
      EXPECT_EQ(std::to_string(map.units[i].line), html.substr(mark + 14, html.find('"', mark + 14) - mark - 14));
    }
    if (i + 1 < map.units.size()) {
      EXPECT_LE(map.units[i].end, map.units[i + 1].begin);
    }
  }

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
    const std::string_view html = unit_html(map, range.first);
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
  EXPECT_TRUE(joined.starts_with(header + std::string(unit_html(map, 2)) + "3 "));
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
