#include "renderer/render_pipeline.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "config/config_file.h"
#include "renderer/whole_document_passes.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

// The line numbers of data-md-line attributes, by the tag that carries them.
std::map<int, std::string> marked_tags(const std::string& html) {
  constexpr std::string_view kAttr = " data-md-line=\"";
  std::map<int, std::string> tags;
  for (std::size_t at = html.find(kAttr); at != std::string::npos; at = html.find(kAttr, at + 1)) {
    const std::size_t open = html.rfind('<', at);
    tags[std::stoi(html.substr(at + kAttr.size()))] = html.substr(open + 1, at - open - 1);
  }
  return tags;
}

// Start tags in order, without attributes: the structure of a rendered body.
std::vector<std::string> tag_sequence(const std::string& html) {
  std::vector<std::string> tags;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (html.compare(at, 4, "<!--") == 0) continue;
    const std::size_t end = html.find_first_of(" >", at);
    tags.push_back(html.substr(at, end - at));
  }
  return tags;
}

std::string without_source_lines(std::string html) {
  for (std::size_t at; (at = html.find(" data-md-line=\"")) != std::string::npos;) {
    html.erase(at, html.find('"', at + 15) + 1 - at);
  }
  return html;
}

struct GeneratedDocument {
  std::string text;
  std::map<int, std::string> block_tags;  // 1-based start line -> expected tag
};

struct Block {
  std::string tag;
  std::vector<std::string> lines;
  bool paragraph = false;            // ends in paragraph text
  bool interrupts_paragraph = false;  // may follow paragraph text without a blank line
};

// Random top-level blocks, mostly separated by blank lines; a block that may interrupt a paragraph
// sometimes follows one directly, so every block still starts where a marker belongs.
GeneratedDocument generate_document(std::mt19937& random) {
  static const std::vector<Block> kBlocks = {
      {"p", {"Plain words and *emphasis*", "a second line of the same paragraph"}, true},
      {"p", {"One line with a [link](x.md) and `code`"}, true},
      {"h2", {"## A heading"}, false, true},
      {"ul", {"- first", "- second", "  continued"}, false, true},
      {"ol", {"1. one", "2. two"}, false, true},
      {"blockquote", {"> quoted", "lazy continuation"}},
      {"pre", {"```js", "let a = 1;", "", "# not a heading", "```"}, false, true},
      {"table", {"| a | b |", "|---|---|", "| 1 | 2 |"}},
      {"hr", {"***"}, false, true},
      {"p", {"Title line", "with == marks =="}, true},
      {"h2", {"Setext title", "---"}},
      {"pre", {"~~~", "```", "~~~"}, false, true},
      {"p", {"$$", "x^2", "$$"}},
      {"blockquote", {"> [!NOTE]", "> An alert"}, false, true},
  };
  GeneratedDocument document;
  int line = 1;
  const int count = 1 + static_cast<int>(random() % 12);
  const Block* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    const Block& block = kBlocks[random() % kBlocks.size()];
    // Blank-line separated lists of one kind become separate lists by design: keep them apart.
    if (previous != nullptr && (block.tag == "ul" || block.tag == "ol") && block.tag == previous->tag) continue;
    if (previous != nullptr) {
      const bool adjacent = previous->paragraph && block.interrupts_paragraph && random() % 2 == 0;
      const int blanks = adjacent ? 0 : 1 + static_cast<int>(random() % 2);
      for (int b = 0; b < blanks; ++b, ++line) document.text += "\n";
    }
    previous = &block;
    document.block_tags[line] = block.tag;
    for (const std::string& text : block.lines) {
      document.text += text + "\n";
      ++line;
    }
  }
  return document;
}

class RenderPipeline : public ::testing::Test {
 protected:
  testing::TempUserFolders folders_;  // the pipeline reads config.json
};

TEST_F(RenderPipeline, MarkersLandOnEveryBlockWithoutChangingStructure) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 1000; ++round) {
    const GeneratedDocument document = generate_document(random);
    const RenderResult marked = render_markdown(document.text);
    const RenderResult plain = qolm_render(document.text, load_config().hard_soft_breaks);
    ASSERT_TRUE(marked && plain);
    EXPECT_EQ(marked->find("__QUELTO_SL"), std::string::npos) << document.text;
    EXPECT_EQ(marked_tags(*marked), document.block_tags) << document.text;
    EXPECT_EQ(tag_sequence(without_source_lines(*marked)), tag_sequence(*plain)) << document.text;
  }
}

TEST_F(RenderPipeline, FootnotesAndWikiEmbedsInAWholeDocument) {
  const RenderResult html = render_markdown("Text[^n] and ![[pic.png|20x10]]\n\n[^n]: The note\n");
  ASSERT_TRUE(html);
  EXPECT_NE(html->find(R"(<p data-md-line="1">Text<sup class="md-fn-ref">)"), std::string::npos) << *html;
  EXPECT_NE(html->find(R"(<img src="pic.png" alt="pic.png" data-wikiembed="1" width="20" height="10">)"),
            std::string::npos)
      << *html;
  EXPECT_NE(html->find(R"(<sup class="md-fn-num">1</sup> The note<a)"), std::string::npos) << *html;
}

// The passes skip searches the Markdown shows to be needless; raw HTML must still count.
TEST_F(RenderPipeline, RawHtmlBodyEndAndEmbedElementsStillCount) {
  const RenderResult early_end = render_markdown("<div>\n</body>\n</div>\n\nText[^n]\n\n[^n]: The note\n");
  ASSERT_TRUE(early_end);
  EXPECT_NE(early_end->find("</section>\n</body>\n</div>"), std::string::npos) << *early_end;

  const RenderResult typed_embed = render_markdown("<x-wikiembed data-target=\"pic.png\"></x-wikiembed>\n");
  ASSERT_TRUE(typed_embed);
  EXPECT_NE(typed_embed->find(R"(data-wikiembed="1")"), std::string::npos) << *typed_embed;
}

TEST_F(RenderPipeline, LineRangeKeepsDocumentLineNumbersAndReferences) {
  std::string text;
  for (int line = 1; line <= 39; ++line) text += line == 11 ? "[a][x]\n" : line % 2 ? "para " + std::to_string(line) + "\n" : "\n";
  text += "[x]: /notes/a.md\n";
  const RenderResult range = render_line_range(text, 10, 12);
  ASSERT_TRUE(range);
  EXPECT_NE(range->find(R"(<p data-md-line="11"><a href="/notes/a.md">a</a>)"), std::string::npos) << *range;
  EXPECT_EQ(range->find("para 9"), std::string::npos);
  EXPECT_EQ(range->find("para 13"), std::string::npos);

  const RenderResult whole = render_markdown(text);
  for (const auto& [start, end] : {std::pair{5, 3}, std::pair{0, 4}}) {
    EXPECT_EQ(render_line_range(text, start, end), whole);
  }
  EXPECT_EQ(render_line_range(text, std::nullopt, 4), whole);
  EXPECT_EQ(render_line_range("", 1, 2), std::string());
  const RenderResult clamped = render_line_range(text, 39, 1000);
  ASSERT_TRUE(clamped);
  EXPECT_NE(clamped->find("para 39"), std::string::npos);
}

TEST_F(RenderPipeline, LargeDocumentsAreChunked) {
  std::string text;
  while (text.size() < 700 * 1024) text += "A paragraph of ordinary prose.\n\n";
  const RenderResult html = render_markdown_str(text);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("<div class=\"md-chunk\">\n<p data-md-line="), std::string::npos);
  const RenderResult small = render_markdown_str("# x\n");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->find("md-chunk"), std::string::npos);
}

// Without a "<" in the Markdown the chunk walk passes over whole elements; the cuts stay those of
// the full walk, also around components named as the engine's own elements and inside footnotes,
// whether they are cut after the engine (embeds rewrite its HTML) or while its HTML arrives.
TEST_F(RenderPipeline, ChunksOfHtmlWithoutRawHtmlMatchTheFullWalk) {
  for (const bool embeds : {true, false}) {
    const std::string_view blocks[] = {
        "Prose with *emphasis*, `code` and a [link](https://example.com/?a=1&b=2).",
        "# Heading :p[inline] and :H1[upper]",
        "- item\n  - nested :li[x]\n- item",
        "> quote\n> - list\n>\n> more",
        "| a | b |\n|---|---|\n| :td[x] | *y* |",
        "```\ncode line\n```",
        "::note\nOuter\n\n::note\nInner\n::\n::",
        "::p\nText :p[one]\n:p[two] on a line of its own\n::",
        "::script\nText :script[s]\n::",
        "Soft\n:em[starts a line]\nbreak",
        embeds ? "Note[^n] and ![[pic.png|3x4]] and [[page]]" : "Note[^n] and [[page]], [^n] again",
    };
    std::string text;
    std::mt19937 random(7);
    while (text.size() < 700 * 1024) {
      text += blocks[random() % std::size(blocks)];
      text += "\n\n";
    }
    text += "[^n]: The note :p[in it]\n";
    ASSERT_EQ(text.find('<'), std::string::npos);

    // Where the pieces start: a short difference to print for documents of a megabyte.
    const auto piece_starts = [](const std::string& html) {
      std::vector<std::size_t> starts;
      for (std::size_t at = html.find("md-chunk"); at != std::string::npos; at = html.find("md-chunk", at + 1)) {
        starts.push_back(at);
      }
      return starts;
    };
    const RenderResult html = render_markdown(text);
    ASSERT_TRUE(html);
    const std::string walked = wrap_chunks(*html);
    EXPECT_GT(piece_starts(walked).size(), 10u);
    const std::string passed_over = wrap_chunks(*html, BodyMarkup::engine_only);
    EXPECT_EQ(piece_starts(passed_over), piece_starts(walked)) << embeds;
    EXPECT_TRUE(passed_over == walked) << embeds;
    const RenderResult whole = render_markdown_str(text);
    ASSERT_TRUE(whole);
    EXPECT_EQ(piece_starts(*whole), piece_starts(walked)) << embeds;
    EXPECT_TRUE(*whole == walked) << embeds;
  }
}

// A large document's head begins as its whole render does, through its first pieces: references and
// footnotes defined at the end resolve in it, a definition in a later fence stays code, the front
// matter and Windows line ends stay as they are.
TEST_F(RenderPipeline, TheHeadOfALargeDocumentBeginsAsItsWholeRender) {
  const auto document = [](std::string_view top, std::string_view line_end) {
    std::string text(top);
    text += "See [the end][late], a note[^n] and [kept][in-code].\n\n";
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) {
      text += fmt::format("## Part {}\n\nSome *text* of part {}.\n\n- one\n- two\n\n", i, i);
    }
    text += "```\n[in-code]: https://example.com/code\n```\n\n[late]: https://example.com/late\n\n[^n]: The note\n";
    std::string ended;
    for (const char c : text) c == '\n' ? ended += line_end : ended += c;
    return ended;
  };
  constexpr std::string_view kBetween = "\n</div>\n<div class=\"md-chunk\">\n";
  for (const auto& [top, line_end] : {std::pair<std::string_view, std::string_view>{"", "\n"}, {"---\ntitle: T\n---\n\n", "\n"},
                                      {"", "\r\n"}}) {
    const std::string text = document(top, line_end);
    const RenderResult head = render_head(text, 1024 * 1024);
    const RenderResult whole = render_markdown_str(text);
    ASSERT_TRUE(head && whole);
    const std::size_t first_piece_end = whole->find(kBetween);
    ASSERT_NE(first_piece_end, std::string::npos);
    EXPECT_EQ(head->substr(0, first_piece_end + kBetween.size()), whole->substr(0, first_piece_end + kBetween.size()))
        << top << (line_end.size() == 2 ? " CRLF" : "");
    EXPECT_LT(head->size(), whole->size() / 2);
    EXPECT_NE(head->find("<a href=\"https://example.com/late\">the end</a>"), std::string::npos);
    EXPECT_NE(head->find("[kept][in-code]"), std::string::npos);
  }
}

}  // namespace
}  // namespace quelto
