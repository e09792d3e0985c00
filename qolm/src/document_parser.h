// One parse of one text: block analysis, reference collection, then reporting.
#pragma once

#include <string_view>

#include "emitter.h"

namespace qolm {

// Reports the whole text through `emitter`; returns 0 or the aborting callback's value.
int parse_document(std::string_view text, Emitter& emitter);

}  // namespace qolm
