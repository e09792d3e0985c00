#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace quelto {

// Writes every byte to the descriptor, resuming after interrupts and short writes; the operating
// system's message on failure.
std::expected<void, std::string> write_all(int fd, std::string_view bytes);

// The operating system's message for the current errno.
std::string last_os_error();

}  // namespace quelto
