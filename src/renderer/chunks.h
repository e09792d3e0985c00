#pragma once
// Large bodies are cut into <div class="md-chunk"> pieces so the page can skip the layout of
// off-screen parts.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/top_level_lines.h"

namespace quelto {

inline constexpr std::size_t kChunkThreshold = 512 * 1024;  // bodies above this are cut

// `markup` tells what the body may hold: with only the engine's own tags the walk for the cuts reads
// less of it.
std::string wrap_chunks(std::string html, BodyMarkup markup = BodyMarkup::kAny);

// Chooses the ends of the pieces from the cut points (line starts, each a "<" after a line feed),
// offered in order: the last cut inside [start + 32 KiB, start + 64 KiB), else the first cut at or
// after start + 64 KiB, else the end of the body. Window edges inside a character move to its start.
// The body may still grow while cuts are offered: a piece only ends at a cut the body already holds,
// so only the last end depends on the body's final size.
class PieceEnds {
 public:
  // `body` holds the body's bytes from the current piece's start on at least up to past `cut`
  // (its bytes before that piece need not be the body's).
  void offer(std::size_t cut, std::string_view body);

  // Whether the current piece runs to the end of a body of `body_size` bytes whatever follows.
  bool runs_to_end(std::size_t body_size) const;

  // The ends decided so far.
  const std::vector<std::size_t>& ends() const { return ends_; }

  // Every piece's end in a body of `body_size` bytes, that end last.
  std::vector<std::size_t> finish(std::size_t body_size) &&;

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  void end_piece(std::size_t end);

  std::vector<std::size_t> ends_;
  std::size_t start_ = 0;                // of the current piece
  std::size_t window_begin_ = kUnknown;  // cuts must lie after it
  std::size_t in_window_ = kUnknown;     // the last cut offered inside the window
};

// The chunks of a body of the engine's own markup (BodyMarkup::kEngineOnly) whose HTML arrives piece
// by piece: the cuts are found, and the divs written, while the pieces are still in the cache, where
// wrap_chunks would read the whole document again and move all of it. The result is wrap_chunks's.
class StreamedChunks {
 public:
  // Bytes written into the HTML: `size` of them at `at`, before the part not taken in yet.
  struct Insertion {
    std::size_t at = 0;
    std::size_t size = 0;
  };

  // Takes in the HTML up to `settled`; what follows may still change. Writes the divs of the pieces
  // decided once the body is known to be chunked.
  Insertion advance(std::string& html, std::size_t settled);

  // The HTML is complete (more may have been inserted before its "</body>" since the last advance):
  // its remaining divs are written.
  void finish(std::string& html);

 private:
  // Walks the body from where the walk stopped to `end` (an offset in the HTML); the HTML is final up
  // to `known`. With the body's unchunked size the walk stops once the last piece is known.
  void walk(const std::string& html, std::size_t end, std::size_t known, std::optional<std::size_t> body_size);
  // Writes the divs of the `ends` not written yet, and the last piece's close at `close_at` if given.
  Insertion write_divs(std::string& html, std::span<const std::size_t> ends, std::optional<std::size_t> close_at);

  std::optional<std::size_t> body_start_;  // in the HTML
  std::size_t searched_ = 0;               // of the HTML for the body's start
  std::size_t walked_ = 0;                 // where the walk goes on, in the HTML
  std::size_t retry_at_ = 0;               // an open element waits for the HTML to reach this
  std::size_t written_ = 0;                // bytes of divs written so far
  std::size_t ends_written_ = 0;           // piece ends whose divs are written
  bool opened_ = false;                    // the first div is written
  PieceEnds ends_;
};

}  // namespace quelto
