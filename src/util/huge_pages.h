#pragma once
// Large buffers backed by huge pages where the kernel leaves that to the program (transparent huge
// pages in "madvise" mode): a fresh 4 KiB page costs a fault on first touch, and a render of a
// large document touches tens of thousands of them.
#include <cstddef>
#include <string>

namespace quelto {

// Asks for huge pages on the whole huge pages inside [data, data + size); a no-op for small ranges
// and where the kernel refuses.
void advise_huge_pages(void* data, std::size_t size);

// `text.reserve(size)`, its room advised as above.
void reserve_large(std::string& text, std::size_t size);

}  // namespace quelto
