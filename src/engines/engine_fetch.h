#pragma once
// One GET of an engine file from one mirror, with its progress reported into
// the engine's entry.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace quelto {

// Well above the largest engine file (mermaid, under 3 MB): a mirror that never
// ends its body cannot fill memory or the disk.
inline constexpr std::uint64_t kEngineBodyCap = 64ull * 1024 * 1024;

struct EngineClientLimits {
  std::chrono::seconds connect{0};  // 0: the library's default
  std::chrono::seconds stall{0};    // longest wait for the next piece of a body; 0: none
  std::chrono::seconds whole{0};    // the whole request; 0: none
  std::uint64_t max_body = kEngineBodyCap;
};

// The mirror downloads: connect 15 s, read 30 s, no limit on the whole request,
// so a large file on a slow but live link completes.
inline constexpr EngineClientLimits kMirrorClientLimits{.connect = std::chrono::seconds(15),
                                                        .stall = std::chrono::seconds(30)};
inline constexpr EngineClientLimits kKatexClientLimits{.whole = std::chrono::seconds(20)};
inline constexpr EngineClientLimits kKatexFontClientLimits{.whole = std::chrono::seconds(10)};

// One HTTP client for the requests of one download; it keeps its connections
// between them.
class EngineClient {
 public:
  // Why the client could not be built, as text.
  [[nodiscard]] static std::expected<EngineClient, std::string> build(const EngineClientLimits& limits);

  EngineClient(EngineClient&&) noexcept;
  EngineClient& operator=(EngineClient&&) noexcept;
  ~EngineClient();

  struct State;

 private:
  explicit EngineClient(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  friend std::expected<std::string, std::string> fetch_engine_url(EngineClient&, std::string_view, const std::string&,
                                                                  std::string_view, std::uint64_t);
};

// The whole body of a 2xx answer, or the error text (an empty engine id
// reports no progress: a download outside the registry): the transport's error,
// "HTTP <code> <reason>", "读取响应失败: " and the cause for a failed read. An
// empty body, or one above the client's cap (declared or read), is an error
// too: neither may ever count as the engine.
[[nodiscard]] std::expected<std::string, std::string> fetch_engine_url(EngineClient& client, std::string_view engine_id,
                                                                       const std::string& url, std::string_view file,
                                                                       std::uint64_t file_index);

// "Not Found" for 404; "<unknown status code>" for a code without a standard
// phrase.
std::string_view http_reason_phrase(long status);

}  // namespace quelto
