#pragma once
// The index tables of the gb18030 decoder, generated into gb18030_index.cpp by
// scripts/gen_gb18030_index.py.
#include <cstdint>
#include <span>

namespace quelto {

// The start of a run of four-byte pointers that map to consecutive code points.
struct Gb18030Range {
  std::uint32_t pointer;
  char32_t code_point;
};

// Code point of every two-byte pointer, (lead - 0x81) * 190 + (trail - offset); all 23940 are mapped.
std::span<const char16_t> gb18030_two_byte_index();

// Runs in ascending pointer order, starting at pointer 0; the last one begins the supplementary planes.
std::span<const Gb18030Range> gb18030_ranges();

}  // namespace quelto
