#pragma once
// The render pipeline: a document's Markdown to the complete HTML document a tab shows.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// The HTML text, or the error text of the engine step.
using RenderResult = std::expected<std::string, std::string>;

inline constexpr std::uint32_t kSystemParseFlags = 0x1F7F0C;
inline constexpr std::uint32_t kHardSoftBreaksFlag = 0x8000;
inline constexpr std::uint32_t kPipelineRenderFlags = 0xC;  // skip a byte-order mark, full document
inline constexpr std::uint32_t kFragmentRenderFlags = 0x4;  // skip a byte-order mark, body content only

inline constexpr std::string_view kEngineFailure = "qolm 渲染失败";

// One call of the engine with the system's flags.
RenderResult qolm_render(std::string_view text, bool hard_soft_breaks,
                         std::uint32_t render_flags = kPipelineRenderFlags);

// The engine's HTML handed to `take_piece` in the pieces the engine writes it in (some tens of
// kilobytes); false when the engine fails. The caller checks that the pieces are UTF-8.
bool qolm_render_pieces(std::string_view text, bool hard_soft_breaks, std::uint32_t render_flags,
                        const std::function<void(std::string_view)>& take_piece);

// The error for engine output that stops being UTF-8 at `offset`.
std::unexpected<std::string> engine_output_not_utf8(std::size_t offset);

// The pipeline's steps (see render_pipeline.cpp) but the chunks.
RenderResult render_markdown(std::string_view text);

// All of the pipeline's steps: the entry for whole documents.
RenderResult render_markdown_str(std::string_view text);

// Renders lines start..end (1-based, inclusive) with the document's reference definitions and
// footnotes, the markers carrying the document's own line numbers; the whole document when the
// range is not given or not valid. Never chunked.
RenderResult render_line_range(std::string_view text, std::optional<std::uint64_t> start,
                               std::optional<std::uint64_t> end);

}  // namespace quelto
