#pragma once
// A document path resolved once, where the program takes it in: made canonical and classified a
// single time, then handed on as one value so that no later step asks the file system again.
#include <filesystem>
#include <optional>

namespace quelto {

struct ResolvedDocument {
  std::filesystem::path path;  // canonical, in its plain form (resolved_path)
  bool folder = false;         // a folder; else a regular file
};

// Nothing when the path cannot be resolved or names neither a regular file nor a folder (a FIFO,
// a device or a socket: reading one waits for a writer or never ends).
std::optional<ResolvedDocument> resolve_document(const std::filesystem::path& given);

}  // namespace quelto
