/*
 * Fetches an update installer into the update folder and accepts it only when its SHA-256 matches.
 * start_update_download settles URL, version and digest from the request or the stored state,
 * refuses what fails a check, claims the shared download status and hands the slow part to a
 * long-wait thread. There download_installer_task runs download_once, which streams into a ".part"
 * file, hashing on the way, and renames it at the end. A first mismatch leads to a new update
 * check and possibly one retry. Progress and the outcome are reported only through
 * with_download_status.
 */
#include "bastle/updater/installer_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <optional>
#include <variant>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "crypto/sha256.h"
#include "http_fetch/http_fetch.h"
#include "bastle/lib/long_waits.h"
#include "bastle/update/update_check.h"
#include "bastle/updater/download_status.h"
#include "strings/ascii.h"
#include "update/versions.h"
#include "util/fd_write.h"

namespace bastle {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// No installer of ours comes near this; a larger declared or received body is refused.
constexpr std::uint64_t kMaxInstallerBytes = 1ull << 30;
// No limit on the whole transfer: a slow but live link completes.
constexpr quelto::HttpPolicy kInstallerPolicy{.connect = 15s, .stall = 30s, .max_body = kMaxInstallerBytes};

nlohmann::json refused(std::string error) { return {{"error", std::move(error)}, {"ok", false}}; }
nlohmann::json accepted() { return {{"ok", true}}; }

// The version goes into installer_path, so it may hold no separator, drive colon or "..". The ".."
// test is on the plain text, so "1..2" is refused too.
bool is_safe_version(const std::string& version) {
  return version.find_first_of("\\/:") == std::string::npos && version.find("..") == std::string::npos;
}

// The address as the server will take it: scheme and host in lower case, escapes of unreserved
// characters decoded, "." and ".." segments resolved. Nothing for a text that is no absolute URL, or
// whose path still holds a segment that a server could take for a step up (a dot segment left over,
// an escaped slash or backslash).
std::optional<boost::urls::url> normalised(std::string_view text) {
  // parse_uri wants a scheme, so a relative reference such as "/dl/a.exe" ends here. The result is
  // only a view of the text; the url below owns its copy and can be changed.
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::nullopt;
  boost::urls::url url(*parsed);
  url.normalize();
  // Iterating segments() yields decoded text, so "a%2Fb" arrives as "a/b" and is caught by the
  // slash test, which the encoded path would not show.
  for (const std::string segment : url.segments()) {
    if (segment == "." || segment == ".." || segment.find_first_of("/\\") != std::string::npos) return std::nullopt;
  }
  return url;
}

// The normalised address when it lies below one of the download bases (same scheme, host and port,
// no user name, the base's path as the start of its own); nothing otherwise.
std::optional<std::string> allowed_download_url(const BastleParams& params, const std::string& url) {
  const auto wanted = normalised(url);
  if (!wanted || wanted->has_userinfo()) return std::nullopt;
  for (const std::string& text : params.download_bases) {
    const auto base = normalised(text);
    if (base && wanted->scheme() == base->scheme() &&
        wanted->encoded_host_and_port() == base->encoded_host_and_port() &&
        wanted->encoded_path().starts_with(base->encoded_path()))
      return std::string(wanted->buffer());
  }
  return std::nullopt;
}

std::string first8(const std::string& text) { return text.substr(0, 8); }

std::string size_cap_text() { return fmt::format("安装包超过大小上限（{} 字节）", kMaxInstallerBytes); }

// The one failure that can lead to a retry; the other two alternatives of DownloadError end the
// task.
struct ChecksumMismatch {
  std::string expected;
  std::string actual;
};
struct IncompleteBody {
  std::uint64_t received = 0;
  std::uint64_t declared = 0;
};
using DownloadError = std::variant<ChecksumMismatch, IncompleteBody, std::string>;

// Owns the descriptor of the part file. The destructor closes it on the early returns of
// download_once; after flush_and_close fd_ is -1, so it is not closed twice.
class PartFile {
 public:
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::optional<std::string> create(const fs::path& path) {
    // O_TRUNC matters for the retry: the second attempt reuses the same name and must not keep
    // bytes of the first.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return "创建临时文件失败: " + quelto::last_os_error();
    return std::nullopt;
  }
  std::optional<std::string> write(std::string_view piece) {
    if (auto written = quelto::write_all(fd_, piece); !written) return "写盘失败: " + written.error();
    return std::nullopt;
  }
  std::optional<std::string> flush_and_close() {
    const bool synced = ::fsync(fd_) == 0;
    // The error text is taken before close, which can overwrite errno. The descriptor is given up
    // in either case, and a failed sync is reported ahead of a failed close.
    const std::string error = synced ? std::string() : quelto::last_os_error();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced) return "刷盘失败: " + error;
    if (!closed) return "刷盘失败: " + quelto::last_os_error();
    return std::nullopt;
  }

 private:
  int fd_ = -1;
};

std::string installer_failure_text(const quelto::HttpFailure& failure) {
  using Kind = quelto::HttpFailure::Kind;
  switch (failure.kind) {
    case Kind::setup: return "HTTP 客户端构造失败: " + failure.text;
    case Kind::request: return "请求失败: " + failure.text;
    case Kind::status: return "服务器返回错误: " + failure.text;
    case Kind::declared_too_large:
    case Kind::read_too_large: return size_cap_text();
    // The write and create callbacks return complete messages, so a stopped transfer's text gets
    // no prefix.
    case Kind::stopped: return failure.text;
    // download_once turns short_body into IncompleteBody itself, so from there this case does not
    // arrive.
    case Kind::short_body:
    case Kind::empty_body:
    case Kind::too_slow:
    case Kind::transfer: break;
  }
  return "传输中断: " + failure.text;
}

// Makes one attempt and returns the byte count. The part file is opened in on_head, each piece is
// written before it is hashed and counted, and the rename comes last, so a failed attempt leaves
// dest as it was. Removing the part file is left to download_installer_task.
std::expected<std::uint64_t, DownloadError> download_once(const BastleParams& params, const std::string& url,
                                                          const std::string& version, const std::string& expected) {
  const fs::path dest = installer_path(params, version);
  const fs::path part = partial_path(dest);
  PartFile file;
  quelto::Sha256Stream digest;
  std::uint64_t total = 0;
  std::uint64_t counter = 0;
  const quelto::HttpReader reader{
      .on_head = [&](const quelto::HttpHead& head) -> std::optional<std::string> {
        // Zero stands for an undeclared length, in the status as well.
        total = head.length.value_or(0);
        with_download_status([total](DownloadStatus& status_now) { status_now.total = total; });
        return file.create(part);
      },
      .on_piece = [&](std::string_view piece) -> std::optional<std::string> {
        if (auto failed = file.write(piece)) return failed;
        digest.feed(piece);
        counter += piece.size();
        with_download_status([counter](DownloadStatus& status_now) { status_now.received = counter; });
        return std::nullopt;
      }};
  auto streamed = quelto::http_stream(url, kInstallerPolicy, reader);
  // A body short of its declared length is told after the flush, as the other failures of the file.
  const bool cut_short = !streamed && streamed.error().kind == quelto::HttpFailure::Kind::short_body;
  if (!streamed && !cut_short) return std::unexpected(installer_failure_text(streamed.error()));
  // The flush precedes the short-body report, so a disk error wins over an incomplete transfer. It
  // also precedes the rename, so the final name is given only to synced content.
  if (auto failed = file.flush_and_close()) return std::unexpected(*failed);
  if (cut_short) return std::unexpected(IncompleteBody{counter, total});
  if (!expected.empty()) {
    if (std::string actual = digest.finish_hex(); actual != expected) {
      return std::unexpected(ChecksumMismatch{expected, std::move(actual)});
    }
  }
  std::error_code error;
  // Both names lie in the same folder, so the rename replaces an older installer in one step and
  // nobody sees a half-written file under the final name.
  fs::rename(part, dest, error);
  if (error) return std::unexpected("重命名失败: " + error.message());
  return counter;
}

std::string mismatch_text(const ChecksumMismatch& mismatch) {
  return fmt::format(
      "sha256 校验失败（期望 {}…，实际 {}…）——服务器上的安装包可能已重新构建，请重试；若仍失败，请到官网下载页手动下载",
      first8(mismatch.expected), first8(mismatch.actual));
}

// After a first mismatch: a newer digest for the same installer (retry with it), or the final text.
std::variant<std::string, std::string> recheck_after_mismatch(const BastleParams& params, const std::string& url,
                                                              const ChecksumMismatch& mismatch) {
  using Outcome = std::variant<std::string, std::string>;
  // Both alternatives of the result are strings, so only the index tells them apart: 0 carries a
  // digest to retry with, 1 the text to show. If this check fails too, the user gets the original
  // mismatch and the new error goes to stderr.
  auto fresh = fetch_update_manifest(params);
  if (!fresh) {
    fmt::print(stderr, "[update] 校验失败后重新检查也失败: {}\n", fresh.error());
    return Outcome(std::in_place_index<1>, mismatch_text(mismatch));
  }
  // Stored before the decision, so that the stored digest matches the one the retry uses; the test
  // before the installer starts reads it from there.
  store_update_check(params.state_store, *fresh);
  if (fresh->setup_url == url && !fresh->setup_sha256.empty()) {
    // The server still offers the digest that just failed, so another download has nothing new to
    // be measured against.
    if (fresh->setup_sha256 == mismatch.expected) return Outcome(std::in_place_index<1>, mismatch_text(mismatch));
    return Outcome(std::in_place_index<0>, fresh->setup_sha256);
  }
  if (quelto::is_newer_version(params.version, fresh->latest_version)) {
    return Outcome(std::in_place_index<1>,
                   fmt::format("{}；服务器上已有更新的版本 v{}，请重新检查更新后重试", mismatch_text(mismatch),
                               fresh->latest_version));
  }
  return Outcome(std::in_place_index<1>, mismatch_text(mismatch));
}

}  // namespace

fs::path partial_path(const fs::path& installer) {
  fs::path part = installer;
  // The new extension replaces ".exe" and replace_extension adds the leading dot. The folder stays
  // the same, which the final rename relies on.
  part.replace_extension("exe.part");
  return part;
}

void download_installer_task(const BastleParams& params, const std::string& url, const std::string& version,
                             const std::string& expected_at_start, const fs::path& path) {
  std::string expected = expected_at_start;
  std::string failure;
  // At most two downloads: a mismatch on attempt 1 may bring a fresh digest, one on attempt 2 is
  // final. Success returns from inside the loop; each break leaves its text in failure.
  for (int attempt = 1;; ++attempt) {
    auto done = download_once(params, url, version, expected);
    if (done) {
      with_download_status([&](DownloadStatus& status) {
        status.phase = DownloadPhase::downloaded;
        status.path = path;
        fmt::print(stderr, "[update] 下载完成: v{}（{} 字节）\n", version, *done);
      });
      return;
    }
    if (const auto* incomplete = std::get_if<IncompleteBody>(&done.error())) {
      failure = fmt::format("下载不完整（已接收 {} / 应为 {} 字节），请重试", incomplete->received, incomplete->declared);
      break;
    }
    if (const auto* text = std::get_if<std::string>(&done.error())) {
      failure = *text;
      break;
    }
    const auto& mismatch = std::get<ChecksumMismatch>(done.error());
    if (attempt >= 2) {
      failure = mismatch_text(mismatch);
      break;
    }
    auto outcome = recheck_after_mismatch(params, url, mismatch);
    if (outcome.index() == 1) {
      failure = std::get<1>(outcome);
      break;
    }
    const std::string& fresh = std::get<0>(outcome);
    fmt::print(stderr, "[update] 校验值已过期（本地 {}… → 服务器 {}…），换新值重试\n", first8(expected), first8(fresh));
    expected = fresh;
    // The counters go back to zero, or the progress of the first attempt would stand until the
    // next response head arrives.
    with_download_status([](DownloadStatus& status) { status.received = status.total = 0; });
  }
  fmt::print(stderr, "[update] 下载失败: {}\n", failure);
  with_download_status([&](DownloadStatus& status) {
    status.phase = DownloadPhase::failed;
    status.error = failure;
    std::error_code ignored;
    // Removed within the same hold that sets the failed phase. A new start needs that hold to
    // claim the slot, so this cannot delete the part file of a download that began afterwards.
    fs::remove(partial_path(path), ignored);
  });
}

// The checks run before the slot is claimed, so a refused request leaves the status of an earlier
// or running download untouched.
nlohmann::json start_update_download(const BastleParams& params, const InstallerRequest& request) {
  if (params.is_store_fn()) return refused("商店版由微软商店自动更新");
  const BastleState stored = params.state_store.load();
  // Each empty field falls back on its own, so a request may name a version and still take the
  // stored URL and digest. The stored URL passes the same list of bases as one from the request.
  const std::string version = request.version.empty() ? stored.update_available_version : request.version;
  const std::string sha256 = request.sha256.empty() ? stored.update_setup_sha256 : request.sha256;
  const auto allowed = allowed_download_url(params, request.url.empty() ? stored.update_setup_url : request.url);
  if (!allowed) return refused("下载地址不在允许列表内");
  const std::string& url = *allowed;  // what is fetched is what was checked
  if (url.empty() || version.empty() || !is_safe_version(version)) return refused("缺少 url 或 version");
  // An installer is only ever taken with a digest to check it against.
  const std::string expected = quelto::ascii_lower(sha256);
  if (!quelto::is_sha256_hex(expected)) return refused("缺少有效的 sha256 校验值");
  std::error_code error;
  fs::create_directories(params.update_dir, error);
  if (error) return refused("创建下载目录失败: " + error.message());
  const fs::path path = installer_path(params, version);

  // One hold both tests for a running download of this version and claims the slot.
  bool running = false;
  with_download_status([&](DownloadStatus& status) {
    running = status.phase == DownloadPhase::downloading && status.version == version;
    // Fields not named here return to their defaults, which clears the counters and error of the
    // previous download.
    if (!running) status = {.url = url, .version = version, .path = path, .phase = DownloadPhase::downloading};
  });
  if (running) return accepted();

  // An installer already on disk with the right digest is reported as downloaded without any
  // network traffic. A file that cannot be hashed or differs is fetched again and replaced by the
  // rename.
  if (fs::exists(path, error)) {
    const auto digest = quelto::sha256_file_hex(path);
    if (digest && *digest == sha256) {
      const std::uint64_t size = fs::file_size(path, error);
      with_download_status([&](DownloadStatus& status) {
        status = {.url = url, .version = version, .path = path, .received = error ? 0 : size,
                  .total = error ? 0 : size, .phase = DownloadPhase::downloaded};
      });
      return accepted();
    }
  }
  // Everything is captured by value, params included, because the task runs on after this call has
  // returned.
  run_long_wait([params, url, version, expected, path] { download_installer_task(params, url, version, expected, path); });
  return accepted();
}

}  // namespace bastle
