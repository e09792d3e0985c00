#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto {

// Writes every byte to the descriptor, resuming after interrupts and short writes; the operating
// system's message on failure.
[[nodiscard]] std::expected<void, std::string> write_all(int fd, std::string_view bytes);

// Writes the bytes as the file's whole content, creating it or replacing what it held. Not atomic:
// for files the user chose (exports), where a failure may leave part of the file.
[[nodiscard]] std::expected<void, std::string> write_file_replacing(const std::filesystem::path& target,
                                                                    std::string_view bytes);

// What write_durable_file does with an entry already at its path: takes it away (a link goes itself,
// what it names is never touched) or fails the call.
enum class ExistingEntry { replace, refuse };

// Creates a new file at `path` (`mode` before the umask; the file is always made afresh, so a link or
// FIFO planted at the path is never written through or waited on), writes every byte and flushes
// them to disk. On a failure after the file was opened
// it is unlinked, so no half-written file stays behind; the operating system's message is returned.
[[nodiscard]] std::expected<void, std::string> write_durable_file(const std::filesystem::path& path, std::string_view bytes,
                                                    unsigned mode, ExistingEntry existing);

// The operating system's message for the current errno.
std::string last_os_error();

}  // namespace quelto
