#include "renderer/footnote_contents.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "renderer/render_pipeline.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

// Batched contents are joined as paragraphs, a blank line between them. Each comes out as one
// paragraph ending in this text, which holds a single "<": an occurrence can neither overlap another
// nor straddle a paragraph's end, so more of them than contents means a content wrote it itself.
constexpr std::string_view kParagraphBreak = "\n\n";
constexpr std::string_view kParagraphEnd = "</p>\n";
// A content that spoils its batch (by writing a paragraph end itself) costs the batch's contents one
// render each again: batches stay small enough for that to be cheap.
constexpr std::size_t kBatchSize = 256;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The body of a content's rendering; a single paragraph loses its <p> so it shows inline.
std::string_view content_html_of(std::string_view rendered) {
  // The body of the whole document would end at a raw "</body>" in the content: so does the footnote.
  std::string_view body = trim_unicode(rendered.substr(0, rendered.find("</body>")));
  // Only a single paragraph is unwrapped: cutting the outer tags of several would unbalance them.
  const bool single_paragraph = body.starts_with("<p>") && body.ends_with("</p>") && body.size() >= 7 &&
                                body.find("</p>") == body.size() - 4;
  return single_paragraph ? trim_unicode(body.substr(3, body.size() - 7)) : body;
}

// "*" and "_" start a thematic break when only they and blanks fill the line, "*" a list item when
// a blank or the line end follows it.
bool emphasis_mark_begins_paragraph(std::string_view line) {
  const bool blank_after_mark = line.size() == 1 || line[1] == ' ' || line[1] == '\t';
  const char mark_and_blanks[] = {line[0], ' ', '\t'};
  const bool only_marks_and_blanks =
      line.find_first_not_of(std::string_view(mark_and_blanks, std::size(mark_and_blanks))) == std::string_view::npos;
  return !blank_after_mark && !only_marks_and_blanks;
}

// Whether the line's first byte lets the engine start nothing but a paragraph there. Every other
// block (headings, lists, quotes, fences, HTML, thematic breaks, tables, components, front matter,
// reference definitions, setext underlines, indented code) begins with indentation or with an ASCII
// mark or digit; of those, digits, "*" and "_" also begin paragraphs, and are let in where they do.
bool begins_only_a_paragraph(std::string_view line) {
  const char first = line[0];
  if (is_ascii_alpha(first)) return true;
  if (is_ascii_digit(first)) {
    // "1." and "1)" begin ordered list items.
    const std::size_t after_digits = line.find_first_not_of("0123456789");
    return after_digits == std::string_view::npos || (line[after_digits] != '.' && line[after_digits] != ')');
  }
  if (first == '*' || first == '_') return emphasis_mark_begins_paragraph(line);
  // A byte-order mark is skipped only at the start of a text; white space is no paragraph's start.
  if (static_cast<unsigned char>(first) >= 0x80) return !line.starts_with(kByteOrderMark) && leading_space_length(line) == 0;
  return false;
}

// The bytes plain text is made of: ASCII letters and digits, space, "." and ",".
constexpr std::array<bool, 256> kPlainTextBytes = [] {
  std::array<bool, 256> set{};
  for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,")) {
    set[static_cast<unsigned char>(c)] = true;
  }
  return set;
}();

// A content of plain text bytes, which starts with a letter and ends in no space, is one paragraph
// whose HTML is its own text: nothing in it is markup, escaped or linked (the engine links "www."
// addresses: a "www" is left to it).
bool is_plain_text(std::string_view content) {
  if (content.empty() || !is_ascii_alpha(content[0]) || content.back() == ' ') return false;
  std::size_t run_of_w = 0;
  for (const char c : content) {
    if (!kPlainTextBytes[static_cast<unsigned char>(c)]) return false;
    run_of_w = c == 'w' ? run_of_w + 1 : 0;
    if (run_of_w == 3) return false;
  }
  return true;
}

}  // namespace

bool renders_alike_in_batch(std::string_view content) {
  // Line ends of either kind would let the content hold blocks of any kind.
  return !content.empty() && content.find('\n') == std::string_view::npos &&
         content.find('\r') == std::string_view::npos && begins_only_a_paragraph(content);
}

FootnoteContents::FootnoteContents(const std::vector<Footnote>& footnotes, bool hard_soft_breaks)
    : hard_soft_breaks_(hard_soft_breaks), html_(footnotes.size()) {
  std::vector<std::size_t> batched;
  for (std::size_t k = 0; k < footnotes.size(); ++k) {
    if (is_plain_text(footnotes[k].content)) {
      html_[k] = footnotes[k].content;
    } else if (renders_alike_in_batch(footnotes[k].content)) {
      batched.push_back(k);
    } else {
      render_alone(footnotes, k);
    }
  }
  for (std::size_t first = 0; first < batched.size(); first += kBatchSize) {
    const std::span<const std::size_t> batch =
        std::span(batched).subspan(first, std::min(kBatchSize, batched.size() - first));
    if (render_batch(footnotes, batch)) continue;
    for (const std::size_t index : batch) render_alone(footnotes, index);
  }
}

std::size_t FootnoteContents::total_size() const {
  std::size_t size = 0;
  for (const std::string_view html : html_) size += html.size();
  return size;
}

void FootnoteContents::render_alone(const std::vector<Footnote>& footnotes, std::size_t index) {
  // Only the body content is wanted: the engine's fragment output is that content, with no head to
  // write and search past.
  RenderResult rendered = qolm_render(footnotes[index].content, hard_soft_breaks_, kFragmentRenderFlags);
  if (!rendered) {
    html_[index] = footnotes[index].content;
    return;
  }
  html_[index] = content_html_of(outputs_.emplace_back(std::move(*rendered)));
}

// The batch's contents joined as paragraphs, rendered in one call and cut after each paragraph end.
// False when the pieces do not come out one per content.
bool FootnoteContents::render_batch(const std::vector<Footnote>& footnotes, std::span<const std::size_t> batch) {
  std::string text;
  for (const std::size_t index : batch) {
    if (!text.empty()) text.append(kParagraphBreak);
    text.append(footnotes[index].content);
  }
  RenderResult rendered = qolm_render(text, hard_soft_breaks_, kFragmentRenderFlags);
  if (!rendered) return false;
  const std::string_view output = outputs_.emplace_back(std::move(*rendered));
  std::vector<std::string_view> pieces;
  pieces.reserve(batch.size());
  std::size_t piece_start = 0;
  for (std::size_t at; (at = output.find(kParagraphEnd, piece_start)) != std::string_view::npos;) {
    const std::size_t piece_end = at + kParagraphEnd.size();
    pieces.push_back(output.substr(piece_start, piece_end - piece_start));
    piece_start = piece_end;
  }
  if (pieces.size() != batch.size() || piece_start != output.size()) {
    outputs_.pop_back();
    return false;
  }
  for (std::size_t k = 0; k < batch.size(); ++k) html_[batch[k]] = content_html_of(pieces[k]);
  return true;
}

}  // namespace quelto
