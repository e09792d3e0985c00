/*
 * Downloads an engine that consists of one file, described by an EngineDescriptor, and caches it.
 * The mirrors are tried in order; each failure is logged and collected, and the first body to pass
 * both checks stops the loop. The cache is written only after that, so when every mirror fails an
 * earlier cached copy is left alone.
 */
#include "engines/single_download.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "config/config_transaction.h"
#include "config/paths.h"
#include "engine_progress/engine_progress.h"
#include "engines/engine_catalogue.h"
#include "engines/engine_checks.h"
#include "engines/engine_fetch.h"
#include "engines/engine_file_check.h"
#include "engines/mirror_errors.h"
#include "strings/utf8.h"

namespace quelto {

// The values are positional and must follow the field order of EngineDescriptor; swapping the id
// and the display name would still compile.
EngineDescriptor pele_descriptor() { return {pele_path(), "pele", "Pele", pele_urls(), "pele.min.js", &validate_pele}; }

EngineDescriptor mermaid_descriptor() {
  return {mermaid_path(), "mermaid", "Mermaid", mermaid_urls(), "mermaid.min.js", &validate_mermaid};
}

EngineReply download_engine(const EngineDescriptor& engine) {
  engine_progress_begin(engine.id, 1);
  auto client = HttpClient::build(mirror_client_policy());
  if (!client) return engine_error_reply(500, "创建客户端失败: " + client.error().text);
  MirrorErrors errors;
  std::string body;
  // Success has its own flag, so an empty body is not taken as the sign of failure.
  bool kept = false;
  for (const std::string& url : engine.urls) {
    fmt::print(stderr, "[{}] 开始下载: {}\n", engine.display_name, url);
    auto fetched = fetch_engine_url(*client, engine.id, url, engine.file_name, 1);
    if (!fetched) {
      fmt::print(stderr, "[{}] 下载失败 ({}): {}\n", engine.display_name, url, fetched.error());
      errors.add(url, fetched.error());
      continue;
    }
    // The engine's own check runs first, and the file check only if it passes; either failure adds
    // the same entry and moves to the next mirror.
    if (!engine.check(*fetched) || !engine_file_verified(engine.file_name, *fetched)) {
      fmt::print(stderr, "[{}] 内容校验失败 ({}): {} bytes\n", engine.display_name, url, fetched->size());
      errors.add(url, kContentCheckFailed);
      continue;
    }
    body = std::move(*fetched);
    kept = true;
    break;
  }
  if (!kept) {
    const std::string message = "下载失败: " + errors.joined();
    engine_progress_fail(engine.id, message);
    return engine_error_reply(502, message);
  }
  engine_progress_writing(engine.id);
  if (auto stored = store_engine_file(engine.cache_path, body); !stored) {
    fmt::print(stderr, "[{}] 写入缓存失败: {}\n", engine.display_name, stored.error());
    const std::string message = "写入失败: " + stored.error();
    engine_progress_fail(engine.id, message);
    return engine_error_reply(500, message);
  }
  fmt::print(stderr, "[{}] 缓存成功: {} ({} bytes)\n", engine.display_name, path_text(engine.cache_path), body.size());
  undismiss_engine(engine.id);
  engine_progress_done(engine.id);
  return {200, nlohmann::json{{"ok", true}, {"size", body.size()}}.dump()};
}

}  // namespace quelto
