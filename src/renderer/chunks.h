#pragma once
// Large bodies are cut into <div class="md-chunk"> pieces, between top-level elements, so that the
// page can skip the layout of off-screen parts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "renderer/top_level_lines.h"

namespace quelto {

inline constexpr std::size_t kChunkThreshold = 512 * 1024;  // bodies above this are cut

// Where the body ends (at the last "</body>") and so where its last piece ends is known only once
// all of the HTML is there: this pass is no stage, it cuts the finished document in its own buffer.
// No state but the kind of markup.
class Chunks {
 public:
  // `markup`: what the body may hold (with only the engine's own tags the walk for the cuts reads
  // less of it).
  explicit Chunks(BodyMarkup markup) : markup_(markup) {}

  void cut(std::string& html) const;

 private:
  BodyMarkup markup_;
};

// One piece of a body cut into pieces: its content, between the piece's own tags, and where the
// next piece (or the body's end) begins.
struct BodyPiece {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// The piece whose start tag stands at `at` in a body that ends at `body_end`; none when no piece
// starts there. Only the pieces' own tags are looked for, so a document whose raw HTML spells them
// out may be taken apart where it spelled them.
std::optional<BodyPiece> piece_at(std::string_view html, std::size_t at, std::size_t body_end);

}  // namespace quelto
