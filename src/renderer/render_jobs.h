#pragma once
// The rendering steps that handlers await: each runs on the blocking pool and hands its result on.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "renderer/render_pipeline.h"
#include "runtime/runtime.h"

namespace quelto {

// A document's text by the UTF-8-then-GB18030 rule, or the read error unchanged.
void read_text_job(Runtime& runtime, std::filesystem::path path,
                   std::function<void(std::expected<std::string, std::string>)> done);

void render_line_range_job(Runtime& runtime, std::string text, std::optional<std::uint64_t> start,
                           std::optional<std::uint64_t> end, std::function<void(RenderResult)> done);

}  // namespace quelto
