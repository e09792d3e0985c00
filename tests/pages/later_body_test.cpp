#include "pages/later_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/whole_document_passes.h"

namespace quelto {
namespace {

struct Record {
  char kind;
  std::string html;
};

// The records of a stream as the page reads them.
std::vector<Record> read_records(const std::string& stream) {
  std::vector<Record> records;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t newline = stream.find('\n', at);
    const std::size_t length = std::stoul(stream.substr(at + 1, newline - at - 1));
    records.push_back({stream[at], stream.substr(newline + 1, length)});
    at = newline + 1 + length;
  }
  return records;
}

std::string joined(const std::vector<std::string_view>& pieces) {
  std::string all;
  for (const std::string_view piece : pieces) all += piece;
  return all;
}

std::string page(const std::string& body) { return "<html><head></head><body>" + body + "</body></html>"; }

// Paragraphs and, now and then, a table of more than a unit that no cut may split.
std::string body_of(std::size_t bytes) {
  std::string body;
  for (int i = 0; body.size() < bytes; ++i) {
    body += "<p>paragraph " + std::to_string(i) + " of some length to fill the body</p>\n";
    if (i % 500 == 499) {
      body += "<table>\n";
      for (int row = 0; row < 300; ++row) body += "<tr><td>" + std::to_string(row) + "</td></tr>\n";
      body += "</table>\n";
    }
  }
  return body;
}

// The page carries the first screen of the first piece; the rest comes as units of whole top-level
// elements, the first piece's rest first, then each later piece starting with a "p" unit, and the
// units with the page's part make the body again.
TEST(LaterBody, TheFirstScreenThenUnitsOfWholeElementsPieceByPiece) {
  const std::string body = body_of(900 * 1024);
  const std::string html = wrap_chunks(page(body));
  const PageShape shape = page_shape(html);
  const auto later = later_body(html, shape);
  ASSERT_TRUE(later);
  ASSERT_TRUE(later->first_rest);
  EXPECT_EQ(later->end, *shape.body_close);
  const std::size_t shown = later->begin - (*shape.body_open_end + 23);  // after the first piece's tag
  EXPECT_GE(shown, kFirstScreenBytes);
  EXPECT_LT(shown, kFirstScreenBytes + 200);
  EXPECT_EQ(html.compare(later->begin, 3, "<p>"), 0);

  const LaterRecords records = later_records(html, *later);
  const std::vector<Record> read = read_records(joined(records.pieces()));
  ASSERT_GT(read.size(), 100u);
  EXPECT_EQ(read.front().kind, 'p');  // the first piece's rest is a piece of its own
  std::string rebuilt = html.substr(*shape.body_open_end + 23, later->begin - *shape.body_open_end - 23);
  std::size_t pieces = 0;
  for (const Record& record : read) {
    if (record.kind == 'p') {
      ++pieces;
    } else {
      EXPECT_EQ(record.kind, 'u');
    }
    EXPECT_TRUE(record.html.starts_with("<p>") || record.html.starts_with("<table>")) << record.html.substr(0, 40);
    EXPECT_EQ(record.html.find("md-chunk"), std::string::npos);
    // A unit ends between elements: a table is never split, however long.
    EXPECT_TRUE(record.html.ends_with("</p>\n") || record.html.ends_with("</table>") || record.html.ends_with("</table>\n"))
        << record.html.substr(record.html.size() - 40);
    rebuilt += record.html;
    if (record.html.size() > kLaterUnitBytes + 200) EXPECT_NE(record.html.find("<table>"), std::string::npos);
  }
  EXPECT_GT(pieces, 10u);
  std::string body_without_newlines = body;
  std::erase(body_without_newlines, '\n');
  std::erase(rebuilt, '\n');
  EXPECT_EQ(rebuilt, body_without_newlines);
}

// A first piece that is one element has no first screen to cut: the later part starts with the
// second piece. A body not cut into pieces, or of one piece, has no later part.
TEST(LaterBody, StartsAtAPieceOrIsNone) {
  std::string one_element = "<pre>";
  while (one_element.size() < 70 * 1024) one_element += "line of a long block\n";  // past a piece's most
  one_element += "</pre>\n";
  const std::string html = wrap_chunks(page(one_element + body_of(700 * 1024)));
  const auto later = later_body(html, page_shape(html));
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->first_rest);
  EXPECT_EQ(html.compare(later->begin, 23, "<div class=\"md-chunk\">\n"), 0);
  EXPECT_EQ(read_records(joined(later_records(html, *later).pieces())).front().kind, 'p');

  for (const std::string& alone : {page(body_of(100 * 1024)), wrap_chunks(page(std::string(600 * 1024, 'a')))}) {
    EXPECT_FALSE(later_body(alone, page_shape(alone))) << alone.substr(0, 80);
  }
}

}  // namespace
}  // namespace quelto
