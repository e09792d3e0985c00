#include "renderer/chunks.h"

#include <cassert>
#include <optional>
#include <vector>

#include "renderer/html_text.h"
#include "renderer/top_level_lines.h"
#include "strings/splice.h"

namespace quelto {
namespace {

constexpr std::size_t kNominalPiece = 64 * 1024;
constexpr std::size_t kMinimumPiece = 32 * 1024;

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

// Chooses the ends of the pieces of a body from the cut points offered in order: the last cut inside
// [start + 32 KiB, start + 64 KiB), else the first cut at or after start + 64 KiB, else the end of
// the body. Window edges inside a character move to its start.
//
// Invariants: `ends_` rise and each is a cut offered; `start_` is the last of them (0 at first);
// `in_window_`, when known, is a cut inside the current piece's window.
class PieceEnds {
 public:
  explicit PieceEnds(std::string_view body) : body_(body) {}

  void offer(std::size_t cut) {
    assert(cut > start_ && cut < body_.size());
    while (cut > start_ + kMinimumPiece) {
      const std::size_t window_begin = char_start_forward(body_, start_ + kMinimumPiece);
      if (cut <= window_begin) return;
      if (cut < char_start_backward(body_, start_ + kNominalPiece)) {
        in_window_ = cut;
        return;
      }
      // The cut lies past the window: the piece ends at the window's last cut, or else here; the cut
      // is then weighed again for the next piece.
      end_piece(in_window_.value_or(cut));
    }
  }

  // Whether the current piece runs to the end of the body whatever follows.
  bool runs_to_end() const { return start_ + kNominalPiece >= body_.size(); }

  // Every piece's end but the last, which is the body's.
  std::vector<std::size_t> finish() && {
    if (!runs_to_end() && in_window_) ends_.push_back(*in_window_);
    return std::move(ends_);
  }

 private:
  void end_piece(std::size_t end) {
    ends_.push_back(end);
    start_ = end;
    in_window_.reset();
  }

  std::string_view body_;
  std::vector<std::size_t> ends_;
  std::size_t start_ = 0;  // of the current piece
  std::optional<std::size_t> in_window_;
};

}  // namespace

std::optional<BodyPiece> piece_at(std::string_view html, std::size_t at, std::size_t body_end) {
  if (at >= body_end || body_end > html.size() || !html.substr(at, body_end - at).starts_with(kOpen)) return std::nullopt;
  const std::size_t begin = at + kOpen.size();
  const std::size_t between = html.substr(0, body_end).find(kBetween, begin);
  if (between != std::string_view::npos) return BodyPiece{begin, between, between + kClose.size()};
  if (body_end < begin + kClose.size() || html.substr(body_end - kClose.size(), kClose.size()) != kClose) return std::nullopt;
  return BodyPiece{begin, body_end - kClose.size(), body_end};
}

void Chunks::cut(std::string& html) const {
  const std::optional<std::size_t> body_start = body_content_start(html);
  const std::size_t body_end = html.rfind("</body>");
  if (!body_start || body_end == std::string::npos || body_end <= *body_start ||
      body_end - *body_start <= kChunkThreshold) {
    return;
  }
  const std::string_view body = std::string_view(html).substr(*body_start, body_end - *body_start);
  PieceEnds ends(body);
  for_each_top_level_line_start(body, [&](std::size_t cut) {
    ends.offer(cut);
    return !ends.runs_to_end();
  }, markup_);
  std::vector<Splice> splices{{*body_start, *body_start, kOpen}};
  for (const std::size_t end : std::move(ends).finish()) splices.push_back({*body_start + end, *body_start + end, kBetween});
  splices.push_back({body_end, body_end, kClose});
  // In place: a large document is moved within its buffer, not copied to a new one.
  splice_text(html, splices);
}

}  // namespace quelto
