#pragma once
// The download of a single-file engine (Pele, Mermaid): each mirror in turn
// until one gives a body that passes the engine's content check, then the file
// is cached.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engines/engine_reply.h"

namespace quelto {

struct EngineDescriptor {
  std::filesystem::path cache_path;
  std::string_view id;            // the progress and dismissal key
  std::string_view display_name;  // the log tag
  std::vector<std::string> urls;
  std::string_view file_name;
  bool (*check)(std::string_view body);
};

EngineDescriptor pele_descriptor();
EngineDescriptor mermaid_descriptor();

// Blocks for the whole download: run it as a long wait (Runtime::spawn_long_wait).
// 200 {"ok": true, "size": n}; 500 when the client cannot
// be built or the file not written; 502 "下载失败: " with every mirror's error
// joined by "；".
EngineReply download_engine(const EngineDescriptor& engine);

}  // namespace quelto
