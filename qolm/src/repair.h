// The repair pass for partial Markdown: makes the beginning of a document (text still
// being typed or streamed) render without dangling constructs.
#pragma once

#include <string>
#include <string_view>

namespace qolm {

// The repaired text; may throw std::bad_alloc, which the C entry turns into -1.
std::string repair_partial_markdown(std::string_view text);

}  // namespace qolm
