#pragma once
// What an engine download answers, and how it stores a file.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto {

// A status and a JSON object whose keys are in byte order.
struct EngineReply {
  unsigned status = 200;
  std::string body;
};

// What a download does with the files already in the cache: skips them, or fetches them again and
// replaces each once its new copy passed its check (a damaged cache is repaired so).
enum class CachedFiles { skip, replace };

// {"ok": true}
EngineReply engine_ok_reply();
// {"error": message, "ok": false}
EngineReply engine_error_reply(unsigned status, std::string_view message);

// Writes the body under the path through a temporary file beside it and a
// rename, replacing any file there, so a failed or cut write never leaves a
// file that counts as cached. The operating system's message on failure.
[[nodiscard]] std::expected<void, std::string> store_engine_file(const std::filesystem::path& path,
                                                                 std::string_view body);

}  // namespace quelto
