#include "renderer/render_pipeline.h"

#include <algorithm>

#include "config/config_file.h"
#include "renderer/chunks.h"
#include "renderer/footnote_references.h"
#include "renderer/footnotes.h"
#include "renderer/html_rewrites.h"
#include "renderer/line_scan.h"
#include "renderer/source_lines.h"
#include "strings/find_text.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

constexpr std::size_t kMaxCarriedDefinitions = 2048;

// Read fresh on every render so a change of the setting shows on the next one.
bool configured_hard_soft_breaks() { return load_config().hard_soft_breaks; }

// What the Markdown text holds that the passes over its HTML would otherwise search the whole
// document for. The engine escapes every "<" of text and of attribute values, so a Markdown text
// without "<" gives HTML with the engine's own tags only; an embed element comes only from "![[" or
// from raw HTML that writes one, and a "</body>" before the engine's own only from raw HTML.
struct SourceFacts {
  bool holds_less_than = false;  // a "<" anywhere
  bool may_hold_wikiembeds = false;
  bool holds_body_end_tag = false;
};

SourceFacts source_facts(std::string_view text) {
  constexpr std::string_view kEmbed = "![[";
  constexpr std::string_view kEmbedElement = "<x-wikiembed";
  constexpr std::string_view kBodyEnd = "</body>";
  constexpr std::size_t kNone = std::string_view::npos;
  const bool may_hold_embed_syntax = TextFinder(kEmbed, text).find(text) != kNone;
  const std::size_t less_than = text.find('<');
  if (less_than == kNone) {
    return {.holds_less_than = false, .may_hold_wikiembeds = may_hold_embed_syntax, .holds_body_end_tag = false};
  }
  const bool may_hold_embed_element = TextFinder(kEmbedElement, text).find(text, less_than) != kNone;
  return {.holds_less_than = true,
          .may_hold_wikiembeds = may_hold_embed_syntax || may_hold_embed_element,
          .holds_body_end_tag = TextFinder(kBodyEnd, text).find(text, less_than) != kNone};
}

// The engine's HTML as it arrives: markers made attributes and, when `references` are given,
// footnote references linked, when `chunks` are given, its chunks cut. Each piece is taken in as the
// engine writes it, while it is in the cache: a pass over the whole document afterwards would read
// it from memory again, and the markers would fill the document's pages first.
class EngineHtml {
 public:
  EngineHtml(std::size_t capacity, StreamedReferenceLinks* references, StreamedChunks* chunks)
      : references_(references), chunks_(chunks) {
    html_.reserve(capacity);
  }

  void append(std::string_view piece) {
    attrs_.append(html_, piece);
    std::size_t settled = html_.size();
    if (references_ != nullptr) {
      references_->link(html_, true);
      settled = references_->settled();
    }
    if (chunks_ == nullptr) return;
    const StreamedChunks::Insertion divs = chunks_->advance(html_, settled);
    if (references_ != nullptr && divs.size != 0) references_->inserted(divs.at, divs.size);
  }

  // The HTML, its chunks left to finish once all of the body is there.
  std::string finish() && {
    attrs_.finish(html_);
    if (references_ != nullptr) references_->link(html_, false);
    return std::move(html_);
  }

 private:
  std::string html_;
  SourceLineAttrs attrs_;
  StreamedReferenceLinks* references_;
  StreamedChunks* chunks_;
};

RenderResult render_attributed(std::string_view marked, bool hard_soft_breaks, StreamedReferenceLinks* references,
                               StreamedChunks* chunks) {
  // Room for the later passes, as the engine's own.
  EngineHtml html(2 * marked.size() + 1024, references, chunks);
  Utf8Check utf8;  // of the engine's own output, as the plain engine call checks it
  const auto take_piece = [&](std::string_view piece) {
    utf8.feed(piece);
    html.append(piece);
  };
  if (!qolm_render_pieces(marked, hard_soft_breaks, kPipelineRenderFlags, take_piece)) {
    return std::unexpected(std::string(kEngineFailure));
  }
  if (const std::optional<std::size_t> invalid = utf8.finish()) return engine_output_not_utf8(*invalid);
  return std::move(html).finish();
}

// Engine, attributes, embeds, footnotes and, when `chunked`, chunks over text that already carries
// its markers; `numbers` are the footnotes' by label, `facts` describe the Markdown the text came from.
RenderResult render_marked(std::string_view marked, const std::vector<Footnote>& footnotes,
                           const LabelNumbers& numbers, const SourceFacts& facts, bool chunked) {
  const bool hard_soft_breaks = configured_hard_soft_breaks();
  // Without "<" in the Markdown every tag is the engine's and complete, and without embeds the text
  // of the HTML is final once the markers are attributes: references can be linked, and chunks cut,
  // as the HTML arrives, where the whole document would otherwise be searched afterwards.
  const bool final_as_written = !facts.holds_less_than && !facts.may_hold_wikiembeds;
  const bool link_as_written = !footnotes.empty() && final_as_written;
  std::optional<StreamedReferenceLinks> references;
  if (link_as_written) references.emplace(numbers);
  std::optional<StreamedChunks> chunks;
  if (chunked && final_as_written) chunks.emplace();
  RenderResult html =
      render_attributed(marked, hard_soft_breaks, references ? &*references : nullptr, chunks ? &*chunks : nullptr);
  if (!html) return html;
  std::string out = std::move(*html);
  if (facts.may_hold_wikiembeds) out = rewrite_wikiembeds(std::move(out));
  if (!footnotes.empty()) {
    // Without a "</body>" of its own the document's first is the engine's, which closes the output.
    const std::optional<std::size_t> body_end =
        facts.holds_body_end_tag ? std::nullopt : std::optional(out.rfind("</body>"));
    out = link_as_written ? append_footnote_section(std::move(out), footnotes, hard_soft_breaks, body_end)
                          : append_footnotes(std::move(out), footnotes, hard_soft_breaks, body_end);
  }
  if (chunks) {
    chunks->finish(out);
  } else if (chunked) {
    // The footnote section and the embeds the pipeline writes come from the same text: without a "<"
    // in it they hold only the engine's tags as well.
    out = wrap_chunks(std::move(out), facts.holds_less_than ? BodyMarkup::kAny : BodyMarkup::kEngineOnly);
  }
  return out;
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

// The document rendered, its large body cut into chunks when `chunked`.
RenderResult render_document(std::string_view text, bool chunked) {
  // The definition lines are emptied while the markers are written: no second walk or copy of the
  // text; the walk also tells whether the searches for the facts are needed at all.
  FootnoteDefinitionReader definitions;
  bool less_than_or_exclamation = false;
  const std::string marked = inject_source_lines(text, 0, &definitions, &less_than_or_exclamation);
  const SourceFacts facts = less_than_or_exclamation ? source_facts(text) : SourceFacts{};
  const std::vector<Footnote> footnotes = definitions.finish();
  return render_marked(marked, footnotes, definitions.numbers(), facts, chunked);
}

}  // namespace

RenderResult render_markdown(std::string_view text) { return render_document(text, false); }

RenderResult render_markdown_str(std::string_view text) { return render_document(text, true); }

RenderResult render_line_range(std::string_view text, std::optional<std::uint64_t> start,
                               std::optional<std::uint64_t> end) {
  if (!start || !end || *start < 1 || *end < *start) return render_markdown(text);
  const ExtractedFootnotes extracted = extract_footnotes(text);
  const std::vector<std::string_view> lines = split_source_lines(extracted.text);
  if (lines.empty()) return std::string();
  const std::uint64_t first = std::min<std::uint64_t>(*start, lines.size());
  const std::uint64_t last = std::clamp<std::uint64_t>(*end, first, lines.size());

  // Reference definitions anywhere in the document must still resolve inside the range.
  std::vector<std::string_view> definitions;
  FenceState fence;
  for (const std::string_view line : lines) {
    if (definitions.size() == kMaxCarriedDefinitions) break;
    if (track_code_fence(fence, trim_start_unicode(line)) || fence.open) continue;
    if (is_reference_definition(line)) definitions.push_back(line);
  }

  std::size_t range_size = 1;
  for (const std::string_view line : definitions) range_size += line.size() + 1;
  for (std::uint64_t i = first; i <= last; ++i) range_size += lines[i - 1].size() + 1;
  std::string range_text;
  range_text.reserve(range_size);
  for (const std::string_view line : definitions) (range_text += line) += '\n';
  range_text += '\n';
  for (std::uint64_t i = first; i <= last; ++i) (range_text += lines[i - 1]) += '\n';
  const auto line_base = static_cast<std::int64_t>(first) - static_cast<std::int64_t>(definitions.size()) - 2;
  return render_marked(inject_source_lines(range_text, line_base), extracted.footnotes,
                       footnote_numbers(extracted.footnotes), source_facts(range_text), false);
}

}  // namespace quelto
