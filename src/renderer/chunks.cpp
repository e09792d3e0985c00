#include "renderer/chunks.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "renderer/html_text.h"
#include "strings/splice.h"

namespace quelto {
namespace {

constexpr std::size_t kNominalPiece = 64 * 1024;
constexpr std::size_t kMinimumPiece = 32 * 1024;
constexpr std::size_t kNone = std::string_view::npos;

constexpr std::string_view kOpen = "<div class=\"md-chunk\">\n";
constexpr std::string_view kBetween = "\n</div>\n<div class=\"md-chunk\">\n";
constexpr std::string_view kClose = "\n</div>\n";

// Steps back (or forward) over UTF-8 continuation bytes to a character start.
std::size_t char_start_backward(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}
std::size_t char_start_forward(std::string_view text, std::size_t at) {
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// The divs' splices: the first piece's opening at `open_at` when given, one between pieces at each
// of `ends` moved by `shift`, the last piece's close at `close_at` when given.
std::vector<Splice> div_splices(std::optional<std::size_t> open_at, std::span<const std::size_t> ends,
                                std::size_t shift, std::optional<std::size_t> close_at) {
  std::vector<Splice> splices;
  splices.reserve(ends.size() + 2);
  if (open_at) splices.push_back({*open_at, *open_at, kOpen});
  for (const std::size_t end : ends) splices.push_back({shift + end, shift + end, kBetween});
  if (close_at) splices.push_back({*close_at, *close_at, kClose});
  return splices;
}

std::size_t spliced_size(std::span<const Splice> splices) {
  std::size_t size = 0;
  for (const Splice& splice : splices) size += splice.text.size();
  return size;
}

// `body` is followed by its "</body>".
std::vector<std::size_t> piece_ends(std::string_view body, BodyMarkup markup) {
  PieceEnds ends;
  for_each_top_level_line_start(
      body,
      [&](std::size_t cut) {
        ends.offer(cut, body);
        return !ends.runs_to_end(body.size());
      },
      markup);
  return std::move(ends).finish(body.size());
}

}  // namespace

void PieceEnds::offer(std::size_t cut, std::string_view body) {
  while (cut > start_ + kMinimumPiece) {
    if (window_begin_ == kUnknown) window_begin_ = char_start_forward(body, start_ + kMinimumPiece);
    if (cut <= window_begin_) return;
    // Where the body's bytes are not known yet the window ends at its nominal end: a cut before that
    // is a "<", after which the body's next character starts, so the window's end lies past it.
    const std::size_t nominal_end = start_ + kNominalPiece;
    const std::size_t window_end = nominal_end < body.size() ? char_start_backward(body, nominal_end) : nominal_end;
    if (cut < window_end) {
      in_window_ = cut;
      return;
    }
    // The cut lies past the window: the piece ends at the window's last cut, or else here; the cut is
    // then weighed again for the next piece.
    end_piece(in_window_ != kUnknown ? in_window_ : cut);
  }
}

bool PieceEnds::runs_to_end(std::size_t body_size) const { return start_ + kNominalPiece >= body_size; }

std::vector<std::size_t> PieceEnds::finish(std::size_t body_size) && {
  if (!runs_to_end(body_size) && in_window_ != kUnknown) ends_.push_back(in_window_);
  ends_.push_back(body_size);
  return std::move(ends_);
}

void PieceEnds::end_piece(std::size_t end) {
  ends_.push_back(end);
  start_ = end;
  window_begin_ = kUnknown;
  in_window_ = kUnknown;
}

std::string wrap_chunks(std::string html, BodyMarkup markup) {
  const std::optional<std::size_t> body_start = body_content_start(html);
  const std::size_t body_end = html.rfind("</body>");
  if (!body_start || body_end == std::string::npos || body_end <= *body_start ||
      body_end - *body_start <= kChunkThreshold) {
    return html;
  }
  const std::vector<std::size_t> ends =
      piece_ends(std::string_view(html).substr(*body_start, body_end - *body_start), markup);
  // Wrapped in place: a large document is moved within its buffer, not copied to a new one.
  splice_text(html, div_splices(body_start, std::span(ends).first(ends.size() - 1), *body_start, body_end));
  return html;
}

StreamedChunks::Insertion StreamedChunks::advance(std::string& html, std::size_t settled) {
  if (!body_start_) {
    // The body's start tag comes first in the HTML, so this is searched for in the first pieces only.
    const std::string_view known = std::string_view(html).substr(0, settled);
    const std::size_t tag = known.find("<body", searched_);
    if (tag == std::string_view::npos) {
      searched_ = std::max(searched_, known.size() - std::min<std::size_t>(known.size(), 4));
      return {};
    }
    searched_ = tag;
    body_start_ = body_content_start(known.substr(tag));
    if (!body_start_) return {};
    *body_start_ += tag;
    walked_ = *body_start_;
  }
  // The walk's scans run into the bytes after the part walked: they must be there and final.
  if (settled < *body_start_ + kTopLevelWalkLookahead) return {};
  const std::size_t end = settled - kTopLevelWalkLookahead;
  // The body only grows: once what is known of it passes the threshold it is chunked. Until then
  // nothing is walked, as most documents never get there.
  if (!opened_ && end - *body_start_ <= kChunkThreshold) return {};
  if (end > walked_ && end >= retry_at_) walk(html, end, settled, std::nullopt);
  return write_divs(html, ends_.ends(), std::nullopt);
}

void StreamedChunks::finish(std::string& html) {
  // A body that did not pass the threshold while it arrived was not walked: it is cut, if at all,
  // in one go.
  if (!opened_) {
    html = wrap_chunks(std::move(html), BodyMarkup::kEngineOnly);
    return;
  }
  const std::size_t body_end = html.rfind("</body>");
  if (body_end == std::string::npos || body_end <= walked_) return;  // the engine always ends its body
  const std::size_t body_size = body_end - *body_start_ - written_;
  walk(html, body_end, body_end, body_size);
  const std::vector<std::size_t> ends = std::move(ends_).finish(body_size);
  write_divs(html, std::span(ends).first(ends.size() - 1), body_end);
}

void StreamedChunks::walk(const std::string& html, std::size_t end, std::size_t known,
                          std::optional<std::size_t> body_size) {
  const std::size_t body_start = *body_start_;
  const std::string_view body(html.data() + body_start, end - body_start);
  // The body's bytes from the current piece's start on sit after the divs written so far, at their
  // unchunked offsets; only those known to be final are read.
  const std::string_view unchunked(html.data() + body_start + written_, known - body_start - written_);
  const std::size_t stopped = for_each_top_level_line_start(
      body,
      [&](std::size_t cut) {
        ends_.offer(cut - written_, unchunked);
        return !body_size || !ends_.runs_to_end(*body_size);
      },
      BodyMarkup::kEngineOnly, walked_ - body_start);
  walked_ = body_start + stopped;
  // An element the part walked leaves open is walked again from its start once the HTML has grown
  // by twice what it read of it: a large element is read a few times over, not once per piece.
  retry_at_ = stopped < body.size() ? end + (end - walked_) : 0;
}

StreamedChunks::Insertion StreamedChunks::write_divs(std::string& html, std::span<const std::size_t> ends,
                                                     std::optional<std::size_t> close_at) {
  const std::optional<std::size_t> open_at = opened_ ? std::nullopt : body_start_;
  const std::vector<Splice> splices =
      div_splices(open_at, ends.subspan(ends_written_), *body_start_ + written_, close_at);
  if (splices.empty()) return {};
  const Insertion insertion{.at = splices.front().start, .size = spliced_size(splices)};
  splice_text(html, splices);
  opened_ = true;
  ends_written_ = ends.size();
  written_ += insertion.size;
  walked_ += insertion.size;
  if (retry_at_ != 0) retry_at_ += insertion.size;
  return insertion;
}

}  // namespace quelto
