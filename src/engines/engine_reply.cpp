/*
 * Builds the JSON replies of the engine downloads and writes their files to disk.
 */
#include "engines/engine_reply.h"

#include <nlohmann/json.hpp>

#include "util/atomic_write.h"

namespace quelto {

EngineReply engine_ok_reply() { return {200, R"({"ok":true})"}; }

// The message must be valid UTF-8, because dump throws on other bytes.
EngineReply engine_error_reply(unsigned status, std::string_view message) {
  return {status, nlohmann::json{{"ok", false}, {"error", message}}.dump()};
}

std::expected<void, std::string> store_engine_file(const std::filesystem::path& path, std::string_view body) {
  // One counter serves all calls.
  static TempFileCounter counter;
  return write_file_atomically(path, body, counter, 0644);
}

}  // namespace quelto
