#pragma once
// Files the program keeps for itself beside the user's state: lock files and its log. Whatever is found
// at such a path was made by the program or planted there, so it is never followed or waited on: a
// link would turn the program's writes against the file it names, and a FIFO would hold every open
// until someone reads it.
#include <expected>
#include <filesystem>
#include <string>

namespace quelto {

enum class OwnFileWrites { in_place, append };

// Opens the file for writing, creating it (`mode` before the umask) when missing; its contents are left
// as they are. The open follows no link and never blocks. An entry that is not a regular file (a link,
// dangling or not, a FIFO, a folder, a socket, a device) is moved aside to
// "<name>.aside-<unix time>-<process id>" with a line on standard error, and a fresh file is made.
// The descriptor, which the caller closes, or the operating system's message (for example when the
// folder does not exist).
[[nodiscard]] std::expected<int, std::string> open_own_file(const std::filesystem::path& path,
                                                            OwnFileWrites writes = OwnFileWrites::in_place,
                                                            unsigned mode = 0666);

}  // namespace quelto
