#pragma once
// A document path resolved once, where the program takes it in: made canonical and classified a
// single time, then handed on as one value so that no later step asks the file system again.
#include <expected>
#include <filesystem>

namespace quelto {

struct ResolvedDocument {
  std::filesystem::path path;  // canonical, in its plain form (resolved_path)
  bool folder = false;         // a folder; else a regular file
};

// Why a path opens no document: nothing is there, or something that is neither a regular file nor a
// folder (a FIFO, a device or a socket: reading one waits for a writer or never ends).
enum class UnopenableDocument { missing, not_regular };

std::expected<ResolvedDocument, UnopenableDocument> resolve_document(const std::filesystem::path& given);

}  // namespace quelto
