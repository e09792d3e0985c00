#include "renderer/chunks.h"

#include "renderer/whole_document_passes.h"

#include <gtest/gtest.h>

#include <random>

namespace quelto {
namespace {

std::string document(const std::string& body) { return "<html><head></head><body>" + body + "</body></html>"; }

std::vector<std::string> pieces(const std::string& html) {
  constexpr std::string_view kOpen = "<div class=\"md-chunk\">\n";
  constexpr std::string_view kClose = "\n</div>\n";
  std::vector<std::string> out;
  for (std::size_t at = html.find(kOpen); at != std::string::npos; at = html.find(kOpen, at)) {
    at += kOpen.size();
    const std::size_t end = html.find(kClose, at);
    out.push_back(html.substr(at, end - at));
    at = end;
  }
  return out;
}

std::string paragraphs(std::size_t bytes) {
  std::string body;
  while (body.size() < bytes) body += "<p>short paragraph text</p>\n";
  return body;
}

TEST(WrapChunks, ThresholdIsFiveHundredTwelveKibibytes) {
  const std::string at_threshold(kChunkThreshold, 'a');
  EXPECT_EQ(wrap_chunks(document(at_threshold)), document(at_threshold));
  const std::string above = at_threshold + "b";
  EXPECT_EQ(pieces(wrap_chunks(document(above))), std::vector<std::string>{above});
}

TEST(WrapChunks, PiecesStartAtTopLevelLinesAndKeepTheBody) {
  const std::string body = paragraphs(600 * 1024);
  const std::vector<std::string> cut = pieces(wrap_chunks(document(body)));
  ASSERT_GT(cut.size(), 9u);
  std::string joined;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (i + 1 < cut.size()) {
      EXPECT_GE(cut[i].size(), 32u * 1024);
      EXPECT_LE(cut[i].size(), 64u * 1024);
    }
    if (i > 0) {
      EXPECT_EQ(cut[i].substr(0, 3), "<p>");
    }
    joined += cut[i];
  }
  EXPECT_EQ(joined, body);
}

TEST(WrapChunks, NeverCutsInsideAnElement) {
  // A table whose rows start lines: no cut inside it, one right after it.
  std::string table = "<table>\n";
  while (table.size() < 200 * 1024) table += "<tr><td>cell</td></tr>\n";
  table += "</table>\n";
  const std::string body = table + paragraphs(400 * 1024);
  const std::vector<std::string> cut = pieces(wrap_chunks(document(body)));
  ASSERT_GT(cut.size(), 1u);
  EXPECT_EQ(cut[0], table);
}

// HTML lets "</td>" and "</tr>" be left out: the end tag of the table closes them too, so the
// paragraphs after such a table are still cut, and never inside it or inside the later <section>. A stray
// end tag closes nothing.
TEST(WrapChunks, OmittedEndTagsCloseWithTheirElement) {
  std::string table = "<TABLE>\n";
  while (table.size() < 100 * 1024) table += "<tr><td>cell\n<td>cell\n";
  table += "</table>\n";
  const std::string body =
      table + paragraphs(400 * 1024) + "<section>\n</span>\n" + paragraphs(200 * 1024) + "</section>\n";
  const std::vector<std::string> cut = pieces(wrap_chunks(document(body)));
  ASSERT_GT(cut.size(), 5u);
  EXPECT_TRUE(cut[0] == table);
  EXPECT_TRUE(cut.back().find("<section>\n") != std::string::npos && cut.back().ends_with("</section>\n"));
}

// A piece ends at the last cut after its first 32 KiB and before 64 KiB, else at the first cut
// after that.
TEST(WrapChunks, PieceWindowEdges) {
  struct Edge {
    std::size_t cut;
    std::size_t first_piece;
  };
  constexpr std::size_t kLaterCut = 100000;
  const Edge edges[] = {{32 * 1024, kLaterCut}, {32 * 1024 + 1, 32 * 1024 + 1}, {64 * 1024 - 1, 64 * 1024 - 1}};
  for (const Edge& edge : edges) {
    std::string body(kChunkThreshold + 1000, 'x');
    for (const std::size_t cut : {edge.cut, kLaterCut}) body.replace(cut - 1, 5, "\n<br>");
    EXPECT_EQ(pieces(wrap_chunks(document(body)))[0].size(), edge.first_piece) << edge.cut;
  }
}

TEST(WrapChunks, LongSingleLineAndMultiByteText) {
  const std::string line(600 * 1024, 'x');
  EXPECT_EQ(pieces(wrap_chunks(document("<p>" + line + "</p>"))).size(), 1u);

  std::string body;
  while (body.size() < 700 * 1024) body += "<p>汉字汉字汉字</p>\n";
  for (const std::string& piece : pieces(wrap_chunks(document(body)))) {
    EXPECT_EQ(piece.substr(0, 3), "<p>");
  }
}

// Bodies of the engine's own markup: paragraphs with inline tags and multi-byte text, a table and a
// list of many rows (each spanning many pieces), and elements that nest within their own name.
std::string engine_body(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string body;
  while (body.size() < bytes) {
    switch (random() % 5) {
      case 0: body += "<p data-md-line=\"3\">Some <em>text</em> and 汉字 <a href=\"x\">a link</a></p>\n"; break;
      case 1: body += "<h2>Heading</h2>\n<hr />\n"; break;
      case 2: {
        body += "<table>\n<tbody>\n";
        const std::size_t rows = random() % 4 == 0 ? 3000 : 3;
        for (std::size_t row = 0; row < rows; ++row) body += "<tr>\n<td>cell</td>\n</tr>\n";
        body += "</tbody>\n</table>\n";
        break;
      }
      case 3: body += "<ul>\n<li>one\n<ul>\n<li>nested</li>\n</ul>\n</li>\n</ul>\n"; break;
      default: body += "<note>\n<note>\n<p>inner</p>\n</note>\n</note>\n"; break;
    }
  }
  return body;
}

// The walk that passes over whole elements of the engine's own markup cuts where the full walk does.
TEST(Chunks, EngineMarkupIsCutAsByTheFullWalk) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    const std::string html = "<!DOCTYPE html>\n<html>\n<head>\n</head>\n<body>\n" + engine_body(900 * 1024, seed) +
                             "</body>\n</html>\n";
    const std::string walked = wrap_chunks(html, BodyMarkup::any);
    ASSERT_GT(pieces(walked).size(), 10u);
    EXPECT_TRUE(wrap_chunks(html, BodyMarkup::engine_only) == walked) << seed;
  }
}

// A page takes a cut body apart piece by piece: each piece's content lies between its own tags, and
// the last one runs to the body's end; where no piece starts there is none.
TEST(PieceAt, TakesACutBodyApartPieceByPiece) {
  const std::string body = paragraphs(600 * 1024);
  const std::string cut = wrap_chunks(document(body));
  const std::size_t body_start = cut.find("<body>") + 6;
  const std::size_t body_end = cut.rfind("</body>");
  std::vector<std::string> contents;
  std::size_t at = body_start;
  while (const auto piece = piece_at(cut, at, body_end)) {
    contents.push_back(cut.substr(piece->begin, piece->end - piece->begin));
    at = piece->next;
  }
  EXPECT_EQ(at, body_end);
  EXPECT_EQ(contents, pieces(cut));

  const std::string not_cut = document(paragraphs(1024));
  EXPECT_FALSE(piece_at(not_cut, not_cut.find("<body>") + 6, not_cut.rfind("</body>")));
  EXPECT_FALSE(piece_at(cut, body_start + 1, body_end));
  EXPECT_FALSE(piece_at(cut, body_end, body_end));
}

}  // namespace
}  // namespace quelto
