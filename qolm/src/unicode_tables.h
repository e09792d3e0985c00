// Unicode data the parser needs, generated from the Unicode database (tools/gen_unicode_tables.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qolm {

struct CodeRange {
  uint32_t first;
  uint32_t last;
};

// A code point and its full case folding: one to three code points, unused ones 0.
struct CaseFold {
  uint32_t code_point;
  uint32_t folded[3];
};

// Sorted, non-overlapping: code points above ASCII in the general categories P and S.
extern const CodeRange kPunctuationRanges[];
extern const size_t kPunctuationRangeCount;

// Sorted by code point: every code point above ASCII whose folding differs from itself.
extern const CaseFold kCaseFolds[];
extern const size_t kCaseFoldCount;

}  // namespace qolm
