#pragma once
// What the processor offers beyond the instructions the program is built for: the byte searches that
// have a wider form use it where it runs.

namespace quelto {

// Whether AVX2 instructions run here (always false off x86-64).
bool cpu_has_avx2();

}  // namespace quelto
