#pragma once
// Large bodies are cut into <div class="md-chunk"> pieces, between top-level elements, so that the
// page can skip the layout of off-screen parts.
#include <cstddef>
#include <string>
#include <string_view>

#include "renderer/html_stage.h"
#include "renderer/top_level_lines.h"

namespace quelto {

inline constexpr std::size_t kChunkThreshold = 512 * 1024;  // bodies above this are cut

// Where the body ends (at the last "</body>") and so where its last piece ends is known only at the
// end: the stage writes the HTML as it comes and cuts it at the end, in the document's own buffer.
// It is the last stage: `out` holds the whole document. No state but the kind of markup.
class Chunks final : public HtmlStage {
 public:
  // `markup`: what the body may hold (with only the engine's own tags the walk for the cuts reads
  // less of it).
  explicit Chunks(BodyMarkup markup) : markup_(markup) {}

  void feed(std::string_view piece, std::string& out) override { out.append(piece); }
  void finish(std::string& out) override;

 private:
  BodyMarkup markup_;
};

}  // namespace quelto
