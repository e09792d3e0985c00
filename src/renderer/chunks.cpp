#include "renderer/chunks.h"

#include <string_view>
#include <vector>

#include "renderer/html_text.h"
#include "renderer/top_level_lines.h"
#include "strings/splice.h"

namespace quelto {
namespace {

constexpr std::size_t kNominalPiece = 64 * 1024;
constexpr std::size_t kMinimumPiece = 32 * 1024;
constexpr std::size_t kNone = std::string_view::npos;

// Steps back (or forward) over UTF-8 continuation bytes to a character start.
std::size_t char_start_backward(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}
std::size_t char_start_forward(std::string_view text, std::size_t at) {
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Chooses the ends of the pieces from the cut points, offered in order: the last cut inside
// [start + 32 KiB, start + 64 KiB), else the first cut at or after start + 64 KiB, else the end of the
// body.
class PieceEnds {
 public:
  explicit PieceEnds(std::string_view body) : body_(body) { begin_piece(0); }

  // Whether the current piece already runs to the body's end, so that no later cut matters.
  bool last_piece() const { return last_piece_; }

  void offer(std::size_t cut) {
    while (!last_piece_ && cut > window_begin_) {
      if (cut < window_end_) {
        in_window_ = cut;
        return;
      }
      // The cut lies past the window: the piece ends at the window's last cut, or else here; the
      // cut is then weighed again for the next piece.
      end_piece(in_window_ != kNone ? in_window_ : cut);
    }
  }

  // Every piece's end, the body's end last.
  std::vector<std::size_t> finish() {
    if (!last_piece_ && in_window_ != kNone) end_piece(in_window_);
    ends_.push_back(body_.size());
    return std::move(ends_);
  }

 private:
  void begin_piece(std::size_t start) {
    last_piece_ = start + kNominalPiece >= body_.size();
    window_begin_ = char_start_forward(body_, start + kMinimumPiece);
    window_end_ = char_start_backward(body_, start + kNominalPiece);
    in_window_ = kNone;
  }
  void end_piece(std::size_t end) {
    ends_.push_back(end);
    begin_piece(end);
  }

  std::string_view body_;
  std::vector<std::size_t> ends_;
  bool last_piece_ = false;
  std::size_t window_begin_ = 0;  // cuts must lie after it
  std::size_t window_end_ = 0;    // and before it
  std::size_t in_window_ = kNone;  // the last cut offered inside the window
};

// `body` is followed by its "</body>".
std::vector<std::size_t> piece_ends(std::string_view body, BodyMarkup markup) {
  PieceEnds ends(body);
  for_each_top_level_line_start(
      body,
      [&ends](std::size_t cut) {
        ends.offer(cut);
        return !ends.last_piece();
      },
      markup);
  return ends.finish();
}

}  // namespace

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
  constexpr std::string_view kOpen = "<div class=\"md-chunk\">\n";
  constexpr std::string_view kBetween = "\n</div>\n<div class=\"md-chunk\">\n";
  constexpr std::string_view kClose = "\n</div>\n";
  std::vector<Splice> splices;
  splices.reserve(ends.size() + 1);
  splices.push_back({*body_start, *body_start, kOpen});
  for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
    splices.push_back({*body_start + ends[k], *body_start + ends[k], kBetween});
  }
  splices.push_back({body_end, body_end, kClose});
  splice_text(html, splices);
  return html;
}

}  // namespace quelto
