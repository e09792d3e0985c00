#include "engines/editor_bundle_download.h"

#include <fmt/format.h>

#include "config/paths.h"
#include "debug_log/debug_log.h"
#include "engines/engine_fetch.h"
#include "services/service_urls.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

constexpr HttpPolicy kEditorClientPolicy = engine_client_policy({.total = std::chrono::seconds(60)});
constexpr std::string_view kStatusPrefix = "HTTP ";
constexpr std::string_view kReadPrefix = "读取响应失败: ";

EngineReply write_editor_fallback(std::string_view builtin) {
  const std::filesystem::path path = editor_bundle_path();
  if (auto stored = store_engine_file(path, builtin); !stored)
    return engine_error_reply(502, "写入 fallback 失败: " + stored.error());
  debug_log(fmt::format("[EditorJS] 使用内嵌 fallback: {} ({} bytes)", path_text(path), builtin.size()));
  return {200, R"({"fallback":true,"ok":true})"};
}

}  // namespace

EngineReply download_editor_bundle(std::string_view builtin) {
  debug_log("[EditorJS] 开始下载 editor.js...");
  auto client = HttpClient::build(kEditorClientPolicy);
  if (!client) return engine_error_reply(500, "创建客户端失败: " + client.error().text);
  // No engine id: this download reports no progress.
  auto body = fetch_engine_url(*client, "", site_url() + "/static/quelto-editor.js", "quelto-editor.js", 1);
  if (!body) {
    const std::string& error = body.error();
    if (error.starts_with(kReadPrefix)) return engine_error_reply(502, error);
    if (error.starts_with(kStatusPrefix)) {
      debug_log("[EditorJS] CDN 返回非成功状态，尝试本地 fallback: " + error.substr(kStatusPrefix.size()));
    } else {
      debug_log("[EditorJS] CDN 下载失败，尝试本地 fallback: " + error);
    }
    return write_editor_fallback(builtin);
  }
  // Written through a temporary name: a cut write never leaves half a bundle behind. The folders
  // are made by the write; a failure there is the write's failure.
  const std::filesystem::path path = editor_bundle_path();
  if (auto stored = store_engine_file(path, *body); !stored) return engine_error_reply(500, "写入缓存失败: " + stored.error());
  debug_log(fmt::format("[EditorJS] 下载完成: {} ({} bytes)", path_text(path), body->size()));
  return engine_ok_reply();
}

}  // namespace quelto
