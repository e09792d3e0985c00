#pragma once
// The render pipeline: a document's Markdown to the complete HTML document a tab shows.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <qolm.h>

namespace quelto {

// The HTML text, or the error text of the engine step.
using RenderResult = std::expected<std::string, std::string>;

// Every extension on; spaces kept, indented code, HTML blocks and inline HTML allowed. Soft breaks
// become hard ones only where the writer's setting asks (`hard_soft_breaks`).
inline constexpr std::uint32_t kSystemParseFlags =
    ParseFlag::BareUrls | ParseFlag::BareEmails | ParseFlag::Tables | ParseFlag::Strikethrough |
    ParseFlag::BareWww | ParseFlag::TaskLists | ParseFlag::Math | ParseFlag::WikiLinks | ParseFlag::Underline |
    ParseFlag::FrontMatter | ParseFlag::Components | ParseFlag::Attributes | ParseFlag::Alerts |
    ParseFlag::Highlight;
inline constexpr std::uint32_t kPipelineRenderFlags = RenderFlag::SkipBom | RenderFlag::FullDocument;
inline constexpr std::uint32_t kFragmentRenderFlags = RenderFlag::SkipBom;  // body content only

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

// The beginning of a large document as the whole document's render begins: its lines up to
// `least_bytes` or a little more, rendered with the reference definitions and footnotes the rest of
// the document holds and cut into pieces as the whole would be. Its first pieces match the whole
// render's unless a line there depends on the rest in a way this does not carry (a definition split
// over lines); whoever relies on them compares.
RenderResult render_head(std::string_view text, std::size_t least_bytes);

// Renders lines start..end (1-based, inclusive) with the document's reference definitions and
// footnotes, the markers carrying the document's own line numbers; the whole document when the
// range is not given or not valid. Never chunked.
RenderResult render_line_range(std::string_view text, std::optional<std::uint64_t> start,
                               std::optional<std::uint64_t> end);

}  // namespace quelto
