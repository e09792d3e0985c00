// The render pipeline: a document's Markdown to the HTML document a tab shows, in seven steps.
//
//   1. Markers: the source-line pass writes a marker line before every line where a block begins,
//      and takes the footnote definitions out of the text (source_lines.h).
//   2. Engine: the engine renders the marked text. Its HTML arrives in pieces, and each piece goes
//      through the HTML stages of steps 3, 4 and 6 while it is still in the cache (html_stage.h).
//   3. Attributes: each marker becomes the data-md-line attribute of the tag after it
//      (html_rewrites.h).
//   4. Embeds: wiki embeds become images or embed links (html_rewrites.h).
//   5. Image sources: local image sources become the server's image route. They depend on the
//      tab's document folder, so this step runs when a page is served (html_rewrites.h).
//   6. Footnotes: references become links, and the footnote section goes before the body's end
//      (footnote_links.h). Last of the stages, meta tags of raw HTML lose their http-equiv, so that
//      no refresh in a document navigates the page (html_rewrites.h).
//   7. Chunks: a large body of the finished document is cut into chunks (chunks.h); line ranges are
//      never cut.
#include "renderer/render_pipeline.h"

#include <algorithm>
#include <vector>

#include "config/config_file.h"
#include "renderer/chunks.h"
#include "renderer/footnote_links.h"
#include "renderer/footnotes.h"
#include "renderer/html_rewrites.h"
#include "renderer/html_stage.h"
#include "renderer/line_scan.h"
#include "renderer/source_lines.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"
#include "util/huge_pages.h"

namespace quelto {
namespace {

constexpr std::size_t kMaxCarriedDefinitions = 2048;

// Read fresh on every render so a change of the setting shows on the next one.
bool configured_hard_soft_breaks() { return load_config().hard_soft_breaks; }

enum class Chunking { none, large_bodies };

// Steps 2 to 7 (but 5) over a text that carries its markers.
RenderResult render_marked(const MarkedText& marked, Chunking chunking) {
  const bool hard_soft_breaks = configured_hard_soft_breaks();
  SourceLineAttributes attributes;
  WikiEmbeds embeds;
  InertMetaRefresh inert_meta;
  std::optional<FootnoteLinks> footnotes;
  std::vector<HtmlStage*> stages{&attributes};
  // Only "![[" or an embed element typed as raw HTML makes an embed.
  if (marked.facts.may_hold_wikiembeds) stages.push_back(&embeds);
  if (!marked.footnotes.empty()) stages.push_back(&footnotes.emplace(marked.footnotes, hard_soft_breaks));
  // Only raw HTML makes a meta tag.
  if (marked.facts.holds_less_than) stages.push_back(&inert_meta);
  HtmlStages html_stages(std::move(stages));

  std::string html;
  // Room for the engine's HTML and what the passes add: the chunks are cut in this buffer.
  reserve_large(html, 2 * marked.text.size() + 1024);
  Utf8Check utf8;  // of the engine's own output
  const auto take_piece = [&](std::string_view piece) {
    utf8.feed(piece);
    html_stages.feed(piece, html);
  };
  if (!qolm_render_pieces(marked.text, hard_soft_breaks, kPipelineRenderFlags, take_piece)) {
    return std::unexpected(std::string(kEngineFailure));
  }
  if (const std::optional<std::size_t> invalid = utf8.finish()) return engine_output_not_utf8(*invalid);
  html_stages.finish(html);
  if (chunking == Chunking::large_bodies) {
    // Without "<" in the Markdown, the HTML holds only the engine's tags: so do the embeds and the
    // footnote section the stages write from the same text.
    Chunks(marked.facts.holds_less_than ? BodyMarkup::any : BodyMarkup::engine_only).cut(html);
  }
  return html;
}

RenderResult render_document(std::string_view text, Chunking chunking) {
  return render_marked(mark_source_lines(text, 0, FootnoteDefinitionLines::taken_out), chunking);
}

// "^\s{0,3}\[[^\]\n]+\]:\s*\S": a link reference definition line.
bool is_reference_definition(std::string_view line) {
  std::size_t indent = 0;
  while (indent < 3 && leading_space_length(line) > 0) {
    line.remove_prefix(leading_space_length(line));
    ++indent;
  }
  if (!line.starts_with('[')) return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos || close == 1) return false;
  return line.substr(close + 1).starts_with(':') && !trim_unicode(line.substr(close + 2)).empty();
}

// The reference definition lines of a text, outside fenced code, at most kMaxCarriedDefinitions;
// those before `from` are not collected, though the fences they open are followed.
std::vector<std::string_view> reference_definitions(std::string_view text, std::size_t from = 0) {
  std::vector<std::string_view> definitions;
  FenceState fence;
  SourceLines lines(text);
  while (definitions.size() < kMaxCarriedDefinitions) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) break;
    if (track_code_fence(fence, trim_start_unicode(*line)) || fence.open) continue;
    if (static_cast<std::size_t>(line->data() - text.data()) >= from && is_reference_definition(*line)) {
      definitions.push_back(*line);
    }
  }
  return definitions;
}

}  // namespace

RenderResult render_head(std::string_view text, std::size_t least_bytes) {
  const std::size_t line_end = text.find('\n', std::min(least_bytes, text.size()));
  const std::size_t head_end = line_end == std::string_view::npos ? text.size() : line_end + 1;
  const std::string_view rest = text.substr(head_end);

  std::string head(text.substr(0, head_end));
  // Definitions that come later still resolve in the head; first definitions win, so they go after
  // it, where they also leave its line numbers as they are.
  if (rest.find("]:") != std::string_view::npos) {
    const std::vector<std::string_view> definitions = reference_definitions(text, head_end);
    if (!definitions.empty()) head += "\n\n";
    for (const std::string_view line : definitions) (head += trim_start_unicode(line)) += '\n';
  }
  MarkedText marked = mark_source_lines(head, 0, FootnoteDefinitionLines::taken_out);
  if (rest.find("[^") != std::string_view::npos) marked.footnotes = extract_footnotes(text).footnotes;
  // As the whole text's: they choose the HTML stages and how the pieces are cut.
  marked.facts = text_facts(text);
  return render_marked(marked, Chunking::large_bodies);
}

RenderResult render_markdown(std::string_view text) { return render_document(text, Chunking::none); }

RenderResult render_markdown_str(std::string_view text) { return render_document(text, Chunking::large_bodies); }

RenderResult render_line_range(std::string_view text, std::optional<std::uint64_t> start,
                               std::optional<std::uint64_t> end) {
  if (!start || !end || *start < 1 || *end < *start) return render_markdown(text);
  ExtractedFootnotes extracted = extract_footnotes(text);
  const std::vector<std::string_view> lines = split_source_lines(extracted.text);
  if (lines.empty()) return std::string();
  const std::uint64_t first = std::min<std::uint64_t>(*start, lines.size());
  const std::uint64_t last = std::clamp<std::uint64_t>(*end, first, lines.size());

  // Reference definitions anywhere in the document must still resolve inside the range.
  const std::vector<std::string_view> definitions = reference_definitions(extracted.text);

  std::size_t range_size = 1;
  for (const std::string_view line : definitions) range_size += line.size() + 1;
  for (std::uint64_t i = first; i <= last; ++i) range_size += lines[i - 1].size() + 1;
  std::string range_text;
  range_text.reserve(range_size);
  for (const std::string_view line : definitions) (range_text += line) += '\n';
  range_text += '\n';
  for (std::uint64_t i = first; i <= last; ++i) (range_text += lines[i - 1]) += '\n';
  // The first line of the range carries the marker number `first`: the document's own numbers.
  const auto line_base = static_cast<std::int64_t>(first) - static_cast<std::int64_t>(definitions.size()) - 2;
  MarkedText marked = mark_source_lines(range_text, line_base, FootnoteDefinitionLines::kept);
  marked.footnotes = std::move(extracted.footnotes);
  return render_marked(marked, Chunking::none);
}

}  // namespace quelto
