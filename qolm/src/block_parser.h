// The block pass: walks the text line by line, keeps the stack of open containers, forms the leaf
// blocks and records everything in document order. Reference definitions found at the start of
// paragraphs go to the reference table.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "block_records.h"
#include "emitter.h"
#include "references.h"

namespace qolm {

BlockRecords analyze_blocks(std::string_view text, const Emitter& emitter, ReferenceTable& references);

}  // namespace qolm
