#pragma once
// Large buffers backed by huge pages where the kernel leaves that to the program (transparent huge
// pages in "madvise" mode): a fresh 4 KiB page costs a fault on first touch, and a render of a
// large document touches tens of thousands of them.
#include <cstddef>
#include <string>

namespace quelto {

// `text.reserve(size)`, the whole 2 MiB pages inside its room advised to be huge pages; only
// advice, which the kernel may decline, and none for a room too small to hold such a page.
void reserve_large(std::string& text, std::size_t size);

}  // namespace quelto
