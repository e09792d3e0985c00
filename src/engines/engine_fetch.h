#pragma once
// One GET of an engine file from one mirror, with its progress reported into
// the engine's entry.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "http_fetch/http_fetch.h"

namespace quelto {

// Well above the largest engine file (mermaid, under 3 MB): a mirror that never
// ends its body cannot fill memory or the disk.
inline constexpr std::uint64_t kEngineBodyCap = 64ull * 1024 * 1024;

// Every engine client: the body cap, and an empty body is the mirror's failure
// (it may never count as the engine). A redirect is the mirror's failure too:
// engine code comes only from the catalogue's hosts.
constexpr HttpPolicy engine_client_policy(HttpPolicy times) {
  times.max_body = kEngineBodyCap;
  times.max_redirects = 0;
  times.refuse_empty = true;
  return times;
}

// A mirror slower than this over the whole slow window (`mirror_slow_window`, 30 s) has failed: one
// that trickles would otherwise hold the download, and the user, for ever.
inline constexpr std::uint32_t kMirrorSpeedFloor = 1024;

// The mirror downloads: connect 15 s, then the speed floor over the slow window, and no limit on the
// whole request, so a large file on a slow but live link completes.
HttpPolicy mirror_client_policy();
inline constexpr HttpPolicy kKatexClientPolicy = engine_client_policy({.total = std::chrono::seconds(20)});
inline constexpr HttpPolicy kKatexFontClientPolicy = engine_client_policy({.total = std::chrono::seconds(10)});

// The whole body of a 2xx answer, or the error text (an empty engine id
// reports no progress: a download outside the registry): the transport's error,
// "HTTP <code> <reason>", "读取响应失败: " and the cause for a failed read, "下载过慢: " and the
// cause for a mirror below the speed floor. An
// empty body, or one above the cap (declared or read), is an error too.
[[nodiscard]] std::expected<std::string, std::string> fetch_engine_url(HttpClient& client, std::string_view engine_id,
                                                                       const std::string& url, std::string_view file,
                                                                       std::uint64_t file_index);

// "Not Found" for 404; "<unknown status code>" for a code without a standard
// phrase.
std::string_view http_reason_phrase(long status);

}  // namespace quelto
